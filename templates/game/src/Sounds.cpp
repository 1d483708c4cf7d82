// The game's sounds, made by the engine's synthesiser (the engine itself has "click"), and
// the sprite name its layouts draw gems with.
#include "engine/audio/Synth.h"
#include "engine/audio/SynthKit.h"
#include "engine/render/FrameBuilder.h"

namespace {
using namespace engine::synth;

// A rising fifth, then a bright held octave.
engine::ClipPtr Win() {
    Buffer b(1.0);
    AddNote(b, 0.0, 0.25, 587.33, 0.8f, 8);
    AddNote(b, 0.12, 0.25, 880.0, 0.8f, 8);
    for (double f : {1174.66, 880.0}) AddNote(b, 0.26, 0.7, f, 0.6f, 3.5);
    return Finish("win", b, 0.8f);
}

// A thud into a crate and a falling minor third.
engine::ClipPtr Fail() {
    Buffer b(0.9);
    AddThud(b, 0.0, 0.25, 1.0f, 18, 0.2f, 90, 7);
    AddNote(b, 0.12, 0.35, 392.0, 0.7f, 6);
    AddNote(b, 0.34, 0.5, 329.63, 0.7f, 4);
    return Finish("fail", b, 0.75f);
}

// One short high chime a gem.
engine::ClipPtr Gem() {
    Buffer b(0.2);
    AddNote(b, 0.0, 0.18, 1567.98, 1.0f, 20);
    return Finish("gem", b, 0.7f);
}
}  // namespace

void RegisterGameSounds() {
    engine::Synth::Register("win", Win);
    engine::Synth::Register("fail", Fail);
    engine::Synth::Register("gem", Gem);
    engine::RegisterSpriteName("gem", engine::SpriteShape::Diamond);
}
