#include "game/audio/GameSounds.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Synth.h"
#include "engine/audio/SynthKit.h"

namespace {
using namespace engine::synth;
using engine::ClipPtr;

// Two bright rising notes for a gem.
ClipPtr GemPickup() {
    Buffer b(0.32);
    AddNote(b, 0.0, 0.14, 1318.5, 0.8f, 22);
    AddNote(b, 0.06, 0.26, 1975.5, 1.0f, 14);
    return Finish("gem-pickup", b, 0.75f);
}

// A short major arpeggio with a held top chord.
ClipPtr Win() {
    Buffer b(1.3);
    const double notes[] = {523.25, 659.25, 783.99};
    for (int i = 0; i < 3; ++i) AddNote(b, 0.11 * i, 0.3, notes[i], 0.8f, 7);
    for (double f : {1046.5, 783.99, 659.25, 523.25}) AddNote(b, 0.36, 0.9, f, 0.55f, 3.2);
    return Finish("win", b, 0.8f);
}

// A popper: a filtered noise burst and a scatter of tiny chimes.
ClipPtr ConfettiBurst() {
    Buffer b(0.7);
    Noise n;
    float lp = 0, hp = 0, prev = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        float x = n.Next();
        lp += 0.25f * (x - lp);
        hp = 0.92f * (hp + lp - prev);
        prev = lp;
        double env = std::min(1.0, t / 0.003) * std::exp(-t * 16);
        b.s[i] = static_cast<float>(env * hp * 1.6);
    }
    Noise pick;
    for (int i = 0; i < 9; ++i) {
        double start = 0.04 + 0.05 * i + 0.02 * pick.Next();
        double freq = 2200 + 900 * (pick.Next() + 1);
        AddNote(b, start, 0.12, freq, 0.18f, 30);
    }
    return Finish("confetti-burst", b, 0.7f);
}

// A soft heel on pavement.
ClipPtr Footstep() {
    Buffer b(0.12);
    AddThud(b, 0, 0.12, 1.0f, 45, 0.12f, 95, 0x1111u);
    return Finish("footstep", b, 0.5f);
}

// A sharp crack with a low boom and a noisy tail.
ClipPtr Gunshot() {
    Buffer b(0.5);
    AddThud(b, 0, 0.5, 1.0f, 11, 0.55f, 140, 0x2222u);
    AddThud(b, 0, 0.05, 0.8f, 90, 0.95f, 1800, 0x3333u);
    return Finish("gunshot", b, 0.9f);
}

// One short alarm beep; played faster and higher as the danger gauge fills.
ClipPtr DangerWarning() {
    Buffer b(0.09);
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double env = std::min(1.0, t / 0.003) * std::min(1.0, (0.09 - t) / 0.01);
        double v = std::sin(TAU * 880 * t) + 0.35 * std::sin(TAU * 1760 * t);
        b.s[i] = static_cast<float>(env * v);
    }
    return Finish("danger-warning", b, 0.6f);
}

// A quick rising major arpeggio with a bright top note: a danger turned away at the last moment.
ClipPtr CloseCall() {
    Buffer b(0.5);
    const double notes[] = {784, 988, 1175, 1568};
    for (int i = 0; i < 4; ++i) AddNote(b, 0.045 * i, 0.5 - 0.045 * i, notes[i], 0.5f, 9);
    return Finish("close-call", b, 0.8f);
}

// Two soft rising notes: an officer faced in time.
ClipPtr OfficerFaced() {
    Buffer b(0.22);
    AddNote(b, 0, 0.12, 659.25, 0.5f, 18);
    AddNote(b, 0.06, 0.16, 987.77, 0.55f, 16);
    return Finish("officer-faced", b, 0.6f);
}

// A falling minor figure for a lost level.
ClipPtr FailSting() {
    Buffer b(1.4);
    const double notes[] = {392.0, 369.99, 349.23, 293.66};
    for (int i = 0; i < 4; ++i)
        AddNote(b, 0.18 * i, i == 3 ? 0.8 : 0.25, notes[i], 0.8f, i == 3 ? 3.5 : 9);
    return Finish("fail", b, 0.75f);
}

// The car door shutting: a heavy thud with a short latch click.
ClipPtr DoorSlam() {
    Buffer b(0.35);
    AddThud(b, 0, 0.35, 1.0f, 18, 0.08f, 70, 0x4444u);
    AddThud(b, 0.012, 0.03, 0.35f, 120, 0.9f, 2400, 0x5555u);
    return Finish("door-slam", b, 0.8f);
}

// An engine revving up and pulling away.
ClipPtr CarEngine() {
    Buffer b(2.2);
    Noise n;
    float lp = 0;
    double phase = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double rev = std::min(1.0, t / 0.8);
        double freq = 38 + 40 * rev * rev;
        phase += freq / RATE;
        double saw = 2 * (phase - std::floor(phase)) - 1;
        lp += 0.05f * (n.Next() - lp);
        double env = std::min(1.0, t / 0.15) * std::min(1.0, (2.2 - t) / 0.6);
        b.s[i] = static_cast<float>(env * (0.7 * saw + 0.8 * lp));
    }
    return Finish("car-engine", b, 0.6f);
}

// Eight seconds of a light loop (bass, chords and hats at 120 beats a minute); every note ends
// inside the clip, so it repeats without a seam.
ClipPtr Music() {
    constexpr double BEAT = 0.5;
    Buffer b(16 * BEAT);
    const double roots[] = {130.81, 110.0, 87.31, 98.0};  // C, A minor, F, G
    const double thirds[] = {1.26, 1.189, 1.26, 1.26};
    for (int bar = 0; bar < 4; ++bar) {
        double at = bar * 4 * BEAT;
        double root = roots[bar];
        for (int beat = 0; beat < 4; ++beat)
            AddNote(b, at + beat * BEAT, BEAT * 0.9, root / 2, 0.55f, 5);
        for (double f : {root * 2, root * 2 * thirds[bar], root * 3})
            AddNote(b, at + BEAT, BEAT * 2.8, f, 0.16f, 1.2);
        for (int eighth = 0; eighth < 8; ++eighth)
            if (eighth % 2 == 1) AddThud(b, at + eighth * BEAT / 2, 0.05, 0.12f, 80, 0.9f, 0, 7u);
    }
    return Finish("music", b, 0.5f);
}

}  // namespace

void RegisterGameSounds() {
    struct Entry {
        const char* name;
        engine::Synth::Recipe make;
    };
    const Entry sounds[] = {{"gem-pickup", GemPickup},
                            {"win", Win},
                            {"confetti-burst", ConfettiBurst},
                            {"footstep", Footstep},
                            {"gunshot", Gunshot},
                            {"danger-warning", DangerWarning},
                            {"fail", FailSting},
                            {"close-call", CloseCall},
                            {"officer-faced", OfficerFaced},
                            {"door-slam", DoorSlam},
                            {"car-engine", CarEngine},
                            {"music", Music}};
    for (const auto& s : sounds) engine::Synth::Register(s.name, s.make);
}
