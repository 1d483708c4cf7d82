#pragma once

// Makes the advertising components known to the content loader.
void RegisterAdComponents();
