#pragma once

// Makes the framework's components known to the content loader.
void RegisterFrameworkCoreComponents();
