#pragma once
// The grid's layout saver and its table saver.
#include "zvdbGridSaver.h"
#include "zvdbTableSaver.h"
