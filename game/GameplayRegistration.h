#pragma once

// Registers the gameplay components (level, villain, police, camera, managers).
void RegisterGameplayComponents();
