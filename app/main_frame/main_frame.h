#pragma once

// The main window: shows the document's picture as the renderer refines it, pass by pass.

#include "render_api/i_object.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"

#include "plexo/any_map.h"

#include <wx/frame.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app {

class app_manager_t;
enum class key_command;

class MainFrame : public wxFrame {
public:
    // Made hidden; start-up sets the icon, places and shows it. `fsaa_samples` is the
    // viewport's multisample count found by the OpenGL test.
    MainFrame(app_manager_t* application, const wxString& title, const wxPoint& position, const wxSize& size,
              int fsaa_samples, long style);
    ~MainFrame() override;

    // Start-up's last step: opens the project named under "project" or makes a new
    // document, imports the model under "import file" when there is one, and starts
    // rendering.
    void init(const plexo::any_map& command_line);

    // Opens the project `file` as the document; false (after telling the user) when it
    // cannot be read, the document then stays as it was.
    bool open_project(const boost::filesystem::path& file);

    // Imports the model `file` into the document as one asset under the scene root; false
    // (after telling the user) when it cannot be read.
    bool import_model(const boost::filesystem::path& file);

    // The menu command id a shortcut of the key filter sends to this window.
    int command_id(key_command command) const;

    // Debug views of the renderer's guiding trees and light hierarchy: on keeps the
    // renderer's object, off drops it.
    void show_sd_tree(bool on);
    void show_c_tree(bool on);
    void show_light_bvh(bool on);

    // The picture last tone-mapped: width, height and RGB bytes (rows from the top).
    struct picture_t {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;
    };
    picture_t picture() const;

    app_manager_t* const application;

private:
    void OnClose(wxCloseEvent& event);
    void OnPaint(wxPaintEvent& event);

    // Registers the pass observer on the document's renderer (again after a new document).
    void watch_renderer();
    void forget_renderer();
    // On the render thread, after every pass.
    bool on_pass(const std::shared_ptr<vorta::render_buffer_t>& buffer);
    void show_debug_object(const char* name, bool on);

    int fsaa_samples;

    mutable std::mutex picture_mutex;
    picture_t tone_mapped;
    std::int64_t tone_mapped_stamp;

    int pass_observer_id = -1;
    std::map<std::string, plexo::iptr<vorta::i_object_t>> debug_objects;
};

} // namespace app
