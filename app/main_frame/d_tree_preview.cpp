/*
 * A floating frame that shows one image: set_image converts the image into an RGB wxImage, scales
 * it and fits the frame around it, and OnActivate hides the frame once it is deactivated.
 */
#include "app/main_frame/d_tree_preview.h"

#include "imaging/parallel_copy.h"

#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

namespace app {

DTreePreview::DTreePreview(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT, "frame")
{
    Bind(wxEVT_ACTIVATE, &DTreePreview::OnActivate, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    m_picture = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    sizer->Add(m_picture, 1, wxEXPAND | wxALL, 2);
    SetBackgroundColour(wxColour(120, 120, 120));
    Layout();
}

void DTreePreview::set_image(boost::shared_ptr<gilext::any_image_t> image)
{
    Move(10, 100);
    const auto size = image->dimensions();
    // true clears the buffer; the view below writes straight into it, three bytes per pixel, with
    // rows 3 * width bytes apart.
    wxImage picture(int(size.x), int(size.y), true);
    const auto pixels = boost::gil::interleaved_view(size.x, size.y,
                                                     reinterpret_cast<gilext::rgb8_pixel_t*>(picture.GetData()),
                                                     std::ptrdiff_t(3 * size.x));
    gilext::v_parallel_copy_pixels_to_rgb8(gilext::to_step_view(boost::gil::const_view(*image)), pixels);
    // Always square: a 64 x 32 picture is stretched to 512 x 512.
    picture.Rescale(shown_size, shown_size, wxIMAGE_QUALITY_HIGH);
    m_picture->SetBitmap(wxBitmap(picture, -1));
    Fit();
}

void DTreePreview::OnActivate(wxActivateEvent& event)
{
    // Skip lets the default activation handling run as well.
    event.Skip();
    if (!event.GetActive())
        Hide();
}

} // namespace app
