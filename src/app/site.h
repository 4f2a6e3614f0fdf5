// A folder of document images as one static site: an index of cards, and for each document its
// interactive page, its static page, its plain text, its picture and the image itself. Files
// that do not load are listed with their reasons and never stop the site.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/tools.h"

namespace selfview::app {

// The file that marks a folder as a site this program made, and so one it may write over.
inline constexpr const char* kSiteMarker = ".selfview-site";

// For each file (its path relative to the folder read, in the order given), a page name that is
// safe in a URL and on any file system: lower-case letters, digits, '-' and '_' only, never a
// device name of DOS, and unique, with -2, -3, ... where two would otherwise be the same.
std::vector<std::string> sitePageNames(const std::vector<std::string>& relativePaths);

// The same names one file at a time, in the same order.
class PageNamer {
public:
    std::string nameFor(std::string_view relativePath);

private:
    std::set<std::string> taken_;
};

// selfview site DIR -o SITE: the exit status; each file that does not load is told on `err`.
int runSite(const CommandLine& commandLine, std::ostream& err);

}  // namespace selfview::app
