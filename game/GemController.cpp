/*
 * Switches a gem between whole and collected by toggling two optional children, with a flag that
 * lets one pickup count until the gem is enabled or started again.
 */
#include "game/GemController.h"

#include "engine/render/RenderComponents.h"

void GemController::OnCreated() {
    model = Obj()->FindOrNull("Model");
    collectEffect = Obj()->FindOrNull("CollectEffect");
    ShowWhole();
}

void GemController::OnStart() {
    destroyed = false;
    ShowWhole();
}

void GemController::ShowWhole() {
    if (model) model->SetActive(true);
    if (collectEffect) collectEffect->SetActive(false);
}

bool GemController::Collect() {
    if (destroyed) return false;
    destroyed = true;
    if (model) model->SetActive(false);
    // The chime (with its climbing pitch) is the gem counter's, as each gem is counted.
    if (collectEffect) {
        // Switched on before its emitter plays, as ShowWhole keeps it inactive.
        collectEffect->SetActive(true);
        if (auto* fx = collectEffect->GetComponentInChildren<engine::ParticleEmitter>(true))
            fx->Play();
    }
    return true;
}
