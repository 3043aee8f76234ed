#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "route/LevelFlow.h"

namespace taxi {

class Object;
class Text;
class World;

// The game-flow singleton of the game scene. At start it chooses the level from the saved
// level number, shows it with its first phase and takes its route; during play it is the
// board the passenger zones write to (drop counter, phase markers, message panel, fare and
// money texts) and it owns the screens: main menu, in-game display, game over, level complete
// and the garage. Nothing lasts past a scene load except what goes into the store.
//
// Level layout: every entry of Levels is a level root, inactive as authored; its child 0 is
// phase 1, child 1 phase 2 (inactive as authored) and child 2 the route's node parent.
// Start-up checks the layout and the screens and names whatever is missing in an error line;
// operations then skip the objects that are missing.
class GameManager : public Component, public LevelFlow {
    TAXI_COMPONENT(GameManager)
public:
    // Levels 0 to 4 are played in list order; from this saved number on, a random one.
    static constexpr int kOrderedLevels = 5;
    // The scene that Restart and Next load.
    static constexpr int kGameScene = 1;
    // Seconds both phases stay shown after the switch to phase 2.
    static constexpr double kPhaseOverlap = 5;

    // Set when the component is loaded, before any component of the scene starts, and cleared
    // when it is destroyed with its scene.
    inline static GameManager* Instance = nullptr;
    // Instance, when it belongs to `world`: a singleton of another world is not this scene's.
    static GameManager* In(const World& world);

    bool IsFirstTime = false;
    Ref<Object> GameOverPanel;
    int Score = 0;
    int TotalScore = 0;
    Ref<Object> GameCompleteScreen;
    Ref<Text> ScoreText;
    Ref<Text> TotalScoreText;
    Ref<Object> GesturePanel;
    Ref<Text> GestureTExt;
    int StopCount = 0;
    int LevelNumber = 0;
    Ref<Text> CurrentLevel;
    Ref<Text> NextLevel;
    Ref<Object> Phase1Green;
    Ref<Object> Phase1Blue;
    Ref<Object> Phase2Green;
    Ref<Object> Phase2Blue;
    Ref<Object> NodeParent;
    std::vector<Ref<Object>> Levels;
    Ref<Object> CurrentActiveLevel;
    std::vector<Ref<Object>> Phases;
    // Carries the SpriteRenderer of the player car's picture.
    Ref<Object> PlayerSprite;
    Ref<Text> LevelCompleteText;
    Ref<Object> CarSelection;
    Ref<Object> GamePlay;
    Ref<Object> MainMenu;
    // Picture names, indexed by the saved car number.
    std::vector<std::string> CarSprites;
    // Carries the Image of the garage's preview.
    Ref<Object> ActiveCarRamp;
    Ref<Text> SElectionScoreTExt;
    bool IsSelecting = false;
    // The store's page of an app, up to and including its id= query key: RateUs appends
    // this app's package identifier.
    std::string DetailsPageUrl;
    // The maker's page of all its games in the store.
    std::string DeveloperPageUrl;

    // Appends phase 1 and phase 2 of the chosen level to Phases and shows phase 1.
    void FirstPhase();
    void UpdateScoreText();
    void GameComplete();
    // Shows the game-over panel and stops game time.
    void GameOver() override;
    void Revive();
    void Restart();
    void DisableGesturePanel();
    void Next();
    // Shows phase 2 now and hides phase 1 kPhaseOverlap seconds later.
    void NextPhase();
    void delayPhase();
    void CollectDouble();
    void Increase100();
    void Play();

    // Rewarded videos: the first network if it has one ready, else the second if it has,
    // else nothing. ShowReward is the same request under a second name for the controls.
    void ShowRewardedAd();
    void ShowReward();
    // The first network's outcome of a video shown through ShowRewardedAd: failed (0),
    // skipped (1) or finished (2, pays the reward); any other value does nothing.
    void HandleShowResult(int outcome);
    // The placement the first network is asked for.
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    // The garage.
    void Garage();
    void ActiveCar(int carIndex);
    void Back();

    // Store links: this app's page, and the maker's other games.
    void RateUs();
    void MoreGAmes();

    // The route reads NodeParent through this once its level is set up.
    Object* LevelNodeParent() const override { return NodeParent.Get(); }

protected:
    void OnLoaded() override;
    void Start() override;
    void OnDestroyed() override;

private:
    // Names, in one error line each, the breaks of the level layout and the screen objects
    // that are missing.
    void CheckScene();
    void ChooseLevel(int savedLevel);
    void ShowLevelNumbers();
    // "GameManager on <path>", for error lines.
    std::string Who() const;
};

}  // namespace taxi
