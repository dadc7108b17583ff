/*
 * Checks that parse_helper_link sorts a target into a command, a video or a web link, and that any
 * other target gives kind none with an empty value.
 */
#include "app/core/help/helper_link.h"

#include <gtest/gtest.h>

namespace {

using kind_t = app::helper_link_t::kind_t;

TEST(HelperLink, OnlyCommandsPlainVideoNamesAndWebPagesAreFollowed)
{
    // Each row pairs a target with the kind and the value that the parsed link must carry.
    struct tcase {
        const char* target;
        kind_t kind;
        const char* value;
    };
    for (const tcase& c : {
             // A video name must be one plain file name, though it may contain spaces; parent
             // references, slashes, an empty name and a line break all give none. A web target
             // keeps its whole text, whatever the case of its scheme.
             tcase{"cmd://tools/outliner", kind_t::command, "tools/outliner"},
             tcase{"cmd://", kind_t::command, ""},
             tcase{"video://intro.mp4", kind_t::video, "intro.mp4"},
             tcase{"video://my clip.mp4", kind_t::video, "my clip.mp4"},
             tcase{"video://../x", kind_t::none, ""},
             tcase{"video://..", kind_t::none, ""},
             tcase{"video://a/b.mp4", kind_t::none, ""},
             tcase{"video:///etc/passwd", kind_t::none, ""},
             tcase{"video://", kind_t::none, ""},
             tcase{"video://a\nb", kind_t::none, ""},
             tcase{"https://example.org/a?b=1", kind_t::web, "https://example.org/a?b=1"},
             tcase{"HTTP://example.org/", kind_t::web, "HTTP://example.org/"},
             tcase{"file:///etc/passwd", kind_t::none, ""},
             tcase{"javascript:alert(1)", kind_t::none, ""},
             tcase{"/usr/bin/xterm", kind_t::none, ""},
             tcase{"https:///local", kind_t::none, ""},
             tcase{"", kind_t::none, ""},
         }) {
        const app::helper_link_t link = app::parse_helper_link(c.target);
        // Streaming the target names the failing row, because every row runs inside this one test.
        EXPECT_EQ(link.kind, c.kind) << c.target;
        EXPECT_EQ(link.value, c.value) << c.target;
    }
}

} // namespace
