#pragma once

// All of content loading in one include; the pieces can be included on their own.

// Callers have long had these through this header.
#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/FieldReader.h"
#include "engine/content/Instantiate.h"
#include "engine/content/JsonParse.h"
#include "engine/content/Resources.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/ContentError.h"
