#pragma once

// Moving tweens and sequences along their time: the start value read once, each loop's
// values, a sequence's playhead over its children, and what ends an update or a completion.

#include "engine/tween/TweenRegistry.h"

namespace engine::tweening {

// Reads the start value and resolves relative and speed-based settings, once per life.
void Capture(TweenSlot& t);
// Moves a tween or sequence to a time (delay included). False when a callback killed the root.
bool MoveTween(TweenSlot& t, double time, bool callbacks, const Guard& g);
bool MoveSequence(SeqSlot& s, double time, bool callbacks, const Guard& g);
// Back to the start values, playing (a root whose target is gone is dropped instead).
void RestartCore(Core& c, bool includeDelay);
// Jumps a root to its end with callbacks and OnComplete, then ends it (or defers the
// completion to the end of the update running it).
void CompleteRoot(Core& c);
// One update of a root by its own delta.
void Advance(Core& c, double dt);

}  // namespace engine::tweening
