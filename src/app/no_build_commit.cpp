#include "app/about.h"

// The build stage that makes the manual names no commit, so that a new commit makes no new manual.
std::string_view selfview::app::buildCommit() { return {}; }
