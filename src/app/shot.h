// The screen after a key script, as `selfview shot` writes it, and the screens along the way, as
// `selfview tour` animates them: the viewer runs on the in-memory screen with scripted keys, and
// a screen is taken when it waits for a key.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/segment.h"
#include "picture/picture.h"
#include "platform/dos.h"
#include "platform/key.h"
#include "platform/text_screen.h"

namespace selfview::app {

enum class ShotFormat { Txt, Ansi, Html, Raw, Png };

// Runs the viewer on `segment` with `keys`, and gives back the screen as it was when the viewer
// waited for the key after the last one (the viewer then gets Esc and ends). A script that ends
// the viewer early gives the screen it left.
platform::TextScreen takeShot(Segment& segment, std::vector<platform::Key> keys, platform::DosFiles& files);

// The screens of a tour: the first one, then one each time the viewer waits for the next key (so
// one for each character typed into an entry too), the last being the one takeShot gives. Each is
// handed to `take` as it is made.
void takeTour(Segment& segment, std::vector<platform::Key> keys, platform::DosFiles& files,
              const std::function<void(const platform::TextScreen&)>& take);
std::vector<platform::TextScreen> takeTour(Segment& segment, std::vector<platform::Key> keys,
                                           platform::DosFiles& files);

// The most keys a tour takes, and so about the most frames it has: 10,000 frames of 0.6 s run for
// 100 minutes, far past what anyone watches, and a longer script is a mistake made in a loop.
inline constexpr std::size_t kMaxTourKeys = 10'000;

// txt: 25 lines of UTF-8 text, each byte as its code page 437 glyph. ansi: the same with the
// colours as SGR sequences. html: a self-contained page. raw: the 4,000 bytes of video memory.
// png: the picture the VGA shows, drawn with `pictureOptions`. `title` names the page in html.
std::string renderScreen(const platform::TextScreen& screen, ShotFormat format, std::string_view title = {},
                         picture::PictureOptions pictureOptions = {});

}  // namespace selfview::app
