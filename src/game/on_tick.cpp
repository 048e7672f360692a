/*
 * Runs the rules on the shared scene records, then draws.
 */
#include "game/game.h"
#include "game/rules.h"
#include "scene/render.h"
#include "scene/scene.h"

void onTick() {
    applyTickRules(ball, target, frameCount);
    renderScene();
}
