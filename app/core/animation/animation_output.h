#pragma once

// The output of an animation render, settled on the GUI thread before anything renders:
// a video file the encoder opens, or a folder for numbered image files. A failure gives a
// message that names the file and the reason; nothing is rendered then and no file is left.

#include "app/core/animation/animation_frame_taker.h"
#include "app/core/animation/av_encoder.h"
#include "scenix/vec.h"

#include <boost/filesystem/path.hpp>
#include <wx/string.h>

namespace app {

// Empty when `output` can be written: a video name opens `encoder` (frame rate truncated
// to an integer); an image name needs an existing, writable folder and an extension the
// image writer knows. Otherwise the message to show.
wxString settle_animation_output(const boost::filesystem::path& output, av_encoder_t& encoder,
                                 const scenix::math::vec<int, 2>& resolution, float fps);

// Empty when every frame was written; else how many of how many failed and the first error.
wxString frame_failure_message(const frame_failures_t& failures);

} // namespace app
