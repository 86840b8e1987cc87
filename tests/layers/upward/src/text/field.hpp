// A file of the lowest layer that reaches up to the pipeline: refused.
#pragma once
#include "compiler/run.hpp"
