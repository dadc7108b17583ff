#pragma once

// A small caption-less window over the main window that shows the picture of one
// directional tree of the path guide (the leaf under the mouse), enlarged to 512 x 512.
// It hides itself when it loses the activation; the next picture shows it again.

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <wx/frame.h>

class wxStaticBitmap;

namespace app {

class DTreePreview : public wxFrame {
public:
    explicit DTreePreview(wxWindow* parent);

    // Puts the picture (any pixel type) into the window at screen position (10, 100) and
    // fits the window to it; the caller shows the window.
    void set_image(boost::shared_ptr<gilext::any_image_t> image);

    virtual void OnActivate(wxActivateEvent& event);

    wxStaticBitmap* picture() const { return m_picture; }

    static constexpr int shown_size = 512;

private:
    wxStaticBitmap* m_picture = nullptr;
};

} // namespace app
