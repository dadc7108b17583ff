#pragma once

// The texture popup of the material page: the largest mip level of a texture's image that
// fits 256 pixels (512 on a display of twice the density), as the render scene samples it.

#include "app/library/popup_preview.h"

#include "plexo/any_map.h"
#include "plexo/unknown.h"

namespace app {

class TexturePreview : public PopupPreview {
public:
    TexturePreview(wxWindow* parent, app_manager_t* app, std::shared_ptr<preview_host_t> host = nullptr);

    // Shows the image that `params` name for `node` (both handed on to the render scene)
    // and sizes the popup to it. True when the popup holds a picture for them; false, with
    // nothing changed, when the render scene has no image. The same node with equal
    // parameters returns true at once, so hovering over a texture does no work.
    bool set_texture(const plexo::any_map& params, const plexo::iptr<plexo::i_unknown_t>& node);

private:
    plexo::any_map m_params;
    plexo::iptr<plexo::i_unknown_t> m_node;
};

} // namespace app
