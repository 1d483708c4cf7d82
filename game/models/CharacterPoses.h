#pragma once

// Adds the pose sets of the game's people to the engine, by model name:
//   villain: idle holding the hostage; "start" walks holding him; "release" walks freely;
//            "sit" sits; "die" falls over backwards.
//   police:  aims the pistol; "isWalking" walks; "fire" kicks the arm back; sits with
//            "isSitting" (or the controller "sitting").
//   hostage: hands up; "release" runs; "idle" stands relieved.
// Safe to call more than once.
void RegisterCharacterPoses();
