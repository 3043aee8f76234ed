#include "gameflow/GameManager.h"

#include <string>

#include "engine/AdNetworks.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/StoreOpener.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "gameflow/Data.h"
#include "gameflow/Money.h"
#include "gameflow/SavedKeys.h"
#include "route/PlayerController.h"

namespace taxi {

namespace {

// The frame rate the game asks the platform for once the game scene starts.
constexpr int kTargetFrameRate = 60;
// Children of a level root, by index.
constexpr size_t kPhase1Child = 0;
constexpr size_t kPhase2Child = 1;
constexpr size_t kNodeParentChild = 2;
constexpr size_t kLevelChildren = 3;

// Screen objects and texts may be missing from a broken scene; start-up has named them, and
// the operations then leave them out.
void Show(const Ref<Object>& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

void Write(const Ref<Text>& text, std::string_view value) {
    if (Text* t = text.Get()) t->SetText(value);
}

std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const TypeDescriptor& GameManager::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<GameManager>("GameManager")
            .Field("IsFirstTime", &GameManager::IsFirstTime,
                   {.help = "Start-up deletes every saved value (after choosing the level)"})
            .Field("GameOverPanel", &GameManager::GameOverPanel)
            .Field("Score", &GameManager::Score)
            .Field("TotalScore", &GameManager::TotalScore)
            .Field("GameCompleteScreen", &GameManager::GameCompleteScreen)
            .Field("ScoreText", &GameManager::ScoreText)
            .Field("TotalScoreText", &GameManager::TotalScoreText)
            .Field("GesturePanel", &GameManager::GesturePanel)
            .Field("GestureTExt", &GameManager::GestureTExt)
            .Field("StopCount", &GameManager::StopCount)
            .Field("LevelNumber", &GameManager::LevelNumber)
            .Field("CurrentLevel", &GameManager::CurrentLevel)
            .Field("NextLevel", &GameManager::NextLevel)
            .Field("Phase1Green", &GameManager::Phase1Green)
            .Field("Phase1Blue", &GameManager::Phase1Blue)
            .Field("Phase2Green", &GameManager::Phase2Green)
            .Field("Phase2Blue", &GameManager::Phase2Blue)
            .Field("NodeParent", &GameManager::NodeParent)
            .Field("Levels", &GameManager::Levels,
                   {.help = "Level roots in order, at least five; children: phase 1, phase 2, "
                            "route node parent"})
            .Field("CurrentActiveLevel", &GameManager::CurrentActiveLevel)
            .Field("Phases", &GameManager::Phases)
            .Field("PlayerSprite", &GameManager::PlayerSprite,
                   {.help = "Object whose SpriteRenderer shows the chosen car"})
            .Field("LevelCompleteText", &GameManager::LevelCompleteText)
            .Field("CarSelection", &GameManager::CarSelection)
            .Field("GamePlay", &GameManager::GamePlay)
            .Field("MainMenu", &GameManager::MainMenu)
            .Field("CarSprites", &GameManager::CarSprites,
                   {.help = "Car picture names, indexed by the saved car number"})
            .Field("ActiveCarRamp", &GameManager::ActiveCarRamp,
                   {.help = "Object whose Image previews the chosen car in the garage"})
            .Field("SElectionScoreTExt", &GameManager::SElectionScoreTExt)
            .Field("IsSelecting", &GameManager::IsSelecting)
            .Field("DetailsPageUrl", &GameManager::DetailsPageUrl,
                   {.help = "Store page of an app, ending in its id= key; RateUs appends this "
                            "app's package identifier"})
            .Field("DeveloperPageUrl", &GameManager::DeveloperPageUrl,
                   {.help = "Store page of the maker's games, opened by MoreGAmes"})
            .Op("FirstPhase", &GameManager::FirstPhase)
            .Op("UpdateScoreText", &GameManager::UpdateScoreText)
            .Op("GameComplete", &GameManager::GameComplete)
            .Op("GameOver", &GameManager::GameOver)
            .Op("Restart", &GameManager::Restart)
            .Op("DisableGesturePanel", &GameManager::DisableGesturePanel)
            .Op("Next", &GameManager::Next)
            .Op("NextPhase", &GameManager::NextPhase)
            .Op("delayPhase", &GameManager::delayPhase)
            .Op("CollectDouble", &GameManager::CollectDouble)
            .Op("Increase100", &GameManager::Increase100)
            .Op("Revive", &GameManager::Revive)
            .Op("Play", &GameManager::Play)
            .Op("Garage", &GameManager::Garage)
            .Op("ActiveCar", &GameManager::ActiveCar)
            .Op("Back", &GameManager::Back)
            .Op("ShowRewardedAd", &GameManager::ShowRewardedAd)
            .Op("ShowReward", &GameManager::ShowReward)
            .Op("HandleShowResult", &GameManager::HandleShowResult)
            .Op("RateUs", &GameManager::RateUs)
            .Op("MoreGAmes", &GameManager::MoreGAmes)
            .Build();
    return d;
}

GameManager* GameManager::In(const World& world) {
    return Instance && &Instance->GetWorld() == &world ? Instance : nullptr;
}

std::string GameManager::Who() const {
    return "GameManager on " + GetObject().Path();
}

void GameManager::OnLoaded() {
    Instance = this;
    RegisterLevelFlow(GetWorld());
}

void GameManager::OnDestroyed() {
    // A second game scene loaded next to this one may have taken over already.
    if (Instance == this) Instance = nullptr;
    UnregisterLevelFlow();
}

// ------------------------------------------------------------------ start-up

void GameManager::Start() {
    // In the editor the scene is being authored: no level is chosen, nothing is wiped.
    if (!IsPlaying()) return;
    World& world = GetWorld();
    if (!world.Services().HasStore())
        LogError(Who() + ": no preferences store; progress is not kept");
    CheckScene();

    ChooseLevel(LoadInt(world, keys::kLevelNumber));
    // The level was chosen from the old number; everything read from here on is fresh.
    if (IsFirstTime && world.Services().HasStore()) world.Services().Store().DeleteAll();
    world.SetTargetFrameRate(kTargetFrameRate);
    TotalScore = LoadInt(world, keys::kTotalScore);
    FirstPhase();
    LevelNumber = LoadInt(world, keys::kLevelNumber);
    ShowLevelNumbers();
}

void GameManager::CheckScene() {
    World& world = GetWorld();
    if (Levels.size() < static_cast<size_t>(kOrderedLevels)) {
        LogError(Who() + ": Levels holds " + Count(Levels.size(), "level", "levels") +
                 "; the level numbers 0 to 4 need " + std::to_string(kOrderedLevels));
    }
    for (size_t i = 0; i < Levels.size(); ++i) {
        const Object* level = Levels[i].Get();
        if (!level) {
            LogError(Who() + ": Levels entry " + std::to_string(i) + " names no object");
        } else if (level->ChildCount() < kLevelChildren) {
            LogError(Who() + ": level " + level->Path() + " has " +
                     Count(level->ChildCount(), "child", "children") +
                     "; a level needs phase 1, phase 2 and the route node parent");
        }
    }

    std::string missing;
    auto need = [&missing](bool present, const char* name) {
        if (present) return;
        missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    need(GameOverPanel.Get(), "GameOverPanel");
    need(GameCompleteScreen.Get(), "GameCompleteScreen");
    need(ScoreText.Get(), "ScoreText");
    need(TotalScoreText.Get(), "TotalScoreText");
    need(GesturePanel.Get(), "GesturePanel");
    need(GestureTExt.Get(), "GestureTExt");
    need(CurrentLevel.Get(), "CurrentLevel");
    need(NextLevel.Get(), "NextLevel");
    need(Phase1Green.Get(), "Phase1Green");
    need(Phase1Blue.Get(), "Phase1Blue");
    need(Phase2Green.Get(), "Phase2Green");
    need(Phase2Blue.Get(), "Phase2Blue");
    need(PlayerSprite && PlayerSprite->GetComponent<SpriteRenderer>(),
         "PlayerSprite (an object with a SpriteRenderer)");
    need(LevelCompleteText.Get(), "LevelCompleteText");
    need(CarSelection.Get(), "CarSelection");
    need(GamePlay.Get(), "GamePlay");
    need(MainMenu.Get(), "MainMenu");
    need(!CarSprites.empty(), "CarSprites (no car pictures)");
    need(ActiveCarRamp && ActiveCarRamp->GetComponent<Image>(),
         "ActiveCarRamp (an object with an Image)");
    need(SElectionScoreTExt.Get(), "SElectionScoreTExt");
    need(PlayerController::In(world), "a PlayerController in the scene");
    if (!missing.empty()) LogError(Who() + ": the scene lacks " + missing);
}

void GameManager::ChooseLevel(int savedLevel) {
    World& world = GetWorld();
    int index = savedLevel;
    if (savedLevel >= kOrderedLevels) {
        index = world.Services().random.Below(static_cast<int32_t>(Levels.size()));
    } else if (savedLevel < 0) {
        // Only a damaged store holds this; Next never counts below 0.
        LogError(Who() + ": saved LevelNumber " + std::to_string(savedLevel) +
                 " is below 0; playing level 0");
        index = 0;
    }
    Object* level = static_cast<size_t>(index) < Levels.size()
                        ? Levels[static_cast<size_t>(index)].Get()
                        : nullptr;
    if (!level) {
        LogError(Who() + ": no level " + std::to_string(index) + " to play");
        return;
    }
    level->SetActive(true);
    CurrentActiveLevel = level;
    // A level without its node parent was named by CheckScene; the route keeps its own nodes.
    if (Object* nodes = level->Child(kNodeParentChild)) NodeParent = nodes;
}

void GameManager::FirstPhase() {
    Object* level = CurrentActiveLevel.Get();
    if (!level) return;
    for (size_t child : {kPhase1Child, kPhase2Child}) {
        if (Object* phase = level->Child(child)) Phases.emplace_back(phase);
    }
    if (!Phases.empty()) Show(Phases[0], true);
}

void GameManager::ShowLevelNumbers() {
    Write(CurrentLevel, std::to_string(LevelNumber));
    Write(NextLevel, std::to_string(NextLevelNumber(LevelNumber)));
}

// ------------------------------------------------------------------ play

void GameManager::UpdateScoreText() {
    Write(ScoreText, std::to_string(Score));
    Write(TotalScoreText, std::to_string(TotalScore));
}

void GameManager::GameComplete() {
    // The title counts from 1 and reads the store, not the field.
    Write(LevelCompleteText, LevelCompleteTitle(LoadInt(GetWorld(), keys::kLevelNumber)).View());
    Show(GameCompleteScreen, true);
}

void GameManager::GameOver() {
    Show(GameOverPanel, true);
    GetWorld().SetTimeScale(0);
}

void GameManager::Revive() {
    GetWorld().SetTimeScale(1);
    if (PlayerController* player = PlayerController::In(GetWorld())) player->Revived();
    Show(GameOverPanel, false);
}

void GameManager::Restart() {
    GetWorld().SetTimeScale(1);
    GetWorld().LoadScene(kGameScene);
}

void GameManager::DisableGesturePanel() {
    Show(GesturePanel, false);
}

void GameManager::Next() {
    World& world = GetWorld();
    // Held at the largest number rather than wrapping below 0, which would replay level 0.
    SaveInt(world, keys::kLevelNumber, NextLevelNumber(LoadInt(world, keys::kLevelNumber)));
    world.LoadScene(kGameScene);
}

void GameManager::NextPhase() {
    Invoke("delayPhase", kPhaseOverlap);
    if (Phases.size() > kPhase2Child) Show(Phases[kPhase2Child], true);
}

void GameManager::delayPhase() {
    if (!Phases.empty()) Show(Phases[kPhase1Child], false);
}

void GameManager::CollectDouble() {
    World& world = GetWorld();
    // Doubling held at the largest amount instead of wrapping to a debt; the log and both
    // texts show the held amount, which is also what the store keeps.
    const int32_t doubled = DoubleMoney(LoadInt(world, keys::kTotalScore));
    LogInfo(std::to_string(doubled));
    Write(ScoreText, std::to_string(doubled));
    SaveInt(world, keys::kTotalScore,
            SaturatingAdd(LoadInt(world, keys::kTotalScore), doubled / 2));
    TotalScore = LoadInt(world, keys::kTotalScore);
    Write(TotalScoreText, MoneyText(TotalScore));
}

void GameManager::Increase100() {
    constexpr int32_t kGarageReward = 100;
    World& world = GetWorld();
    // Held at the largest amount instead of wrapping to a debt; the log and the text show
    // the held amount.
    const int32_t raised = SaturatingAdd(LoadInt(world, keys::kTotalScore), kGarageReward);
    LogInfo(std::to_string(raised));
    Write(SElectionScoreTExt, std::to_string(raised));
    SaveInt(world, keys::kTotalScore,
            SaturatingAdd(LoadInt(world, keys::kTotalScore), kGarageReward));
    // TotalScore and its text catch up at the next scene load.
}

void GameManager::Play() {
    World& world = GetWorld();
    Show(MainMenu, false);
    Show(GamePlay, true);
    if (PlayerController* player = PlayerController::In(world)) player->CanControl = true;

    if (CarSprites.empty()) return;
    // A saved number that names no picture (the list was shortened since, or the store is
    // damaged) drives the first car rather than reading past the list.
    int32_t car = LoadInt(world, keys::kCarNumber);
    if (car < 0 || static_cast<size_t>(car) >= CarSprites.size()) {
        LogError(Who() + ": saved CarNumber " + std::to_string(car) + " is outside " +
                 "CarSprites (" + Count(CarSprites.size(), "picture", "pictures") +
                 "); driving car 0");
        car = 0;
    }
    Object* picture = PlayerSprite.Get();
    SpriteRenderer* renderer = picture ? picture->GetComponent<SpriteRenderer>() : nullptr;
    if (!renderer) return;
    renderer->Sprite = CarSprites[static_cast<size_t>(car)];
    // Pictures on the road report no change of their own; the trace still wants to see it.
    world.Services().EmitFields(
        "sprite", {EventField("object", *picture), EventField("sprite", renderer->Sprite)});
}

// ------------------------------------------------------------------ rewarded videos

void GameManager::ShowRewardedAd() {
    World& world = GetWorld();
    const Services& services = world.Services();
    if (FirstAdNetwork* first = services.firstAdNetwork;
        first && first->IsReady(kRewardedPlacement)) {
        ShowOptions options;
        // The outcome comes between frames after the video has closed. A scene load in
        // between (only a scripted run can do that) leaves the video watched all the same:
        // the scene's new singleton takes the outcome, and none drops it.
        options.resultCallback = [self = Ref<GameManager>(this), &world](int outcome) {
            GameManager* manager = self.Get();
            if (!manager) manager = GameManager::In(world);
            if (manager) manager->HandleShowResult(outcome);
        };
        first->Show(kRewardedPlacement, std::move(options));
        return;
    }
    if (SecondAdNetwork* second = services.secondAdNetwork;
        second && second->IsRewardedVideoReady()) {
        // Its outcome arrives as event texts, through Lovin.
        second->ShowRewardedVideo();
    }
}

void GameManager::ShowReward() {
    ShowRewardedAd();
}

void GameManager::HandleShowResult(int outcome) {
    switch (outcome) {
        case static_cast<int>(ShowResult::Failed):
            LogError("The ad failed to be shown.");
            break;
        case static_cast<int>(ShowResult::Skipped):
            LogInfo("The ad was skipped before reaching the end.");
            break;
        case static_cast<int>(ShowResult::Finished):
            LogInfo("The ad was successfully shown.");
            Data::RewardedAdWatched(GetWorld());
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------------ garage

void GameManager::Garage() {
    IsSelecting = true;
    Show(MainMenu, false);
    Show(CarSelection, true);
    Write(SElectionScoreTExt, std::to_string(LoadInt(GetWorld(), keys::kTotalScore)));
}

void GameManager::ActiveCar(int carIndex) {
    World& world = GetWorld();
    // A control passing an index that names no picture is an authoring slip: the choice made
    // before it stays, in the preview and in the store.
    if (carIndex < 0 || static_cast<size_t>(carIndex) >= CarSprites.size()) {
        LogError(Who() + ": ActiveCar " + std::to_string(carIndex) + " is outside " +
                 "CarSprites (" + Count(CarSprites.size(), "picture", "pictures") +
                 "); the choice stays");
        return;
    }
    const std::string& sprite = CarSprites[static_cast<size_t>(carIndex)];
    if (Object* ramp = ActiveCarRamp.Get()) {
        if (Image* preview = ramp->GetComponent<Image>()) preview->SetSprite(sprite);
    }
    SaveInt(world, keys::kCarNumber, carIndex);
}

void GameManager::Back() {
    Show(CarSelection, false);
    Show(MainMenu, true);
    IsSelecting = false;
}

// ------------------------------------------------------------------ store links

void GameManager::RateUs() {
    World& world = GetWorld();
    // Appended as it is: the details page ends in its id= key.
    OpenStorePage(world, DetailsPageUrl + world.Services().platform.packageId);
}

void GameManager::MoreGAmes() {
    OpenStorePage(GetWorld(), DeveloperPageUrl);
}

}  // namespace taxi
