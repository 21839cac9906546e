#pragma once
// The host uses the one result type of the platform layer.
#include "platform/result.h"
