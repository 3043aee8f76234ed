#pragma once

// The painters behind Pictures.h, one a picture. Each fills a canvas of the size its
// catalogue entry gives.

#include "art/Paint.h"

namespace taxi::art {

// Vehicles.cpp: cars from above, front at the top; people from above, facing up.
void PaintTaxi(Canvas& c, int model);
void PaintSedan(Canvas& c);
void PaintSports(Canvas& c);
void PaintVan(Canvas& c);
void PaintBus(Canvas& c);
void PaintPerson(Canvas& c, int look, int frame);

// ScenePainters.cpp: ground, roads, zones, particles and scenery parts.
void PaintGrass(Canvas& c);
void PaintPavement(Canvas& c);
void PaintRoadSwatch(Canvas& c, bool crossing);
void PaintPickupZone(Canvas& c);
void PaintDropZone(Canvas& c);
void PaintPuff(Canvas& c);
void PaintNote(Canvas& c);
void PaintCoin(Canvas& c);
void PaintStar(Canvas& c);
void PaintSpark(Canvas& c);
void PaintShadow(Canvas& c);
void PaintTreeCrown(Canvas& c);
void PaintLampHead(Canvas& c);
void PaintGlow(Canvas& c);
void PaintGeneric(Canvas& c, float radius);

// UiPainters.cpp: shapes and icons of the screens. Shapes take their corner radius in
// pixels; the panel's shadow is inset by `margin` pixels, where it fades out.
void PaintButton(Canvas& c, float radius);
void PaintPanel(Canvas& c, float radius);
void PaintRounded(Canvas& c, float radius);
void PaintPanelShadow(Canvas& c, float radius, float margin);
// kind 0 pickup (blue), 1 drop (green), 2 waiting (grey), 3 done (check)
void PaintMarker(Canvas& c, int kind);
void PaintTitle(Canvas& c);
void PaintSpeaker(Canvas& c, bool on);
void PaintPlayIcon(Canvas& c);
void PaintVideoIcon(Canvas& c);
void PaintArrow(Canvas& c, bool right);
void PaintLock(Canvas& c);
void PaintCheck(Canvas& c);
void PaintTap(Canvas& c);
void PaintClose(Canvas& c);

// Shared between painters: a person's shape and a flag, centred at (cx, cy), `size` tall.
void PaintPersonSymbol(Canvas& c, float cx, float cy, float size, Rgba colour);
void PaintFlagSymbol(Canvas& c, float cx, float cy, float size, Rgba colour);

}  // namespace taxi::art
