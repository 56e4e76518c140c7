#pragma once

#include "engine/Engine.h"

// Every component type that the layouts may name in data-component.
void RegisterGameComponents(tovalo::ComponentRegistry& registry);
