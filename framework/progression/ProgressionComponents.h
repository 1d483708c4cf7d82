#pragma once

// Registers the content type names of the level schedule, gems, keys and score.
void RegisterProgressionComponents();
