/*
 * Each query looks up the application's top window afresh. A host made before the main window
 * exists therefore uses it as soon as it appears, and until then answers with fixed fallbacks: the
 * shadow colour, 0, 1.0 and no levels.
 */
#include "app/library/preview_host.h"

#include "app/core/application/app_manager.h"
#include "app/ui/ui_style.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace app {

namespace {

class app_preview_host_t : public preview_host_t {
public:
    explicit app_preview_host_t(app_manager_t* app) : m_app(app) {}

    // The frame is drawn in the main window's line colour; before there is a main window,
    // in the theme's shadow colour.
    wxColour line_colour() const override
    {
        wxWindow* main = main_window();
        return main ? derive_ui_style(main).contrast : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    }

    int em_width() const override
    {
        wxWindow* main = main_window();
        // Without a main window the width is 0, which PopupPreview's margin turns into 1.
        if (!main)
            return 0;
        wxClientDC dc(main);
        dc.SetFont(main->GetFont());
        return dc.GetTextExtent("M").GetWidth();
    }

    double dpi_scale_factor() const override
    {
        wxWindow* main = main_window();
        return main ? main->GetDPIScaleFactor() : 1.0;
    }

    gilext::tiled_levels_t image_levels(const plexo::any_map& params, const plexo::iptr<plexo::i_unknown_t>& node) override
    {
        // With no app or no render scene, the empty result reads as "no image" to
        // TexturePreview::set_texture.
        if (!m_app || !m_app->render_scene)
            return {};
        return m_app->render_scene->get_image_levels(params, node);
    }

private:
    // Null when there is no application object or no top window yet.
    static wxWindow* main_window() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

    app_manager_t* m_app;
};

} // namespace

std::shared_ptr<preview_host_t> make_app_preview_host(app_manager_t* app) { return std::make_shared<app_preview_host_t>(app); }

} // namespace app
