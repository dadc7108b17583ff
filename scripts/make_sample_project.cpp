// Makes the sample project of `make run`: a new document as the program makes one, the
// sample model imported into it, saved as a project file.
//   make_sample_project <model file> <render-core folder> <project file>

#include "app/core/application/app_manager.h"
#include "app/core/assets/model_placement.h"

#include "render_api/loader.h"

#include <wx/init.h>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_sample_project <model file> <render-core folder> <project file>\n");
        return 2;
    }
    wxInitializer toolkit;
    // The controller takes std::cout and std::cerr over: this program reports through stdio.
    app::app_manager_t manager(nullptr);
    try {
        manager.init_scene_library();
        manager.device = vorta::create_device(argv[2]);
        if (!manager.device) {
            std::fprintf(stderr, "make_sample_project: no render core in %s\n", argv[2]);
            return 1;
        }
        manager.new_scene();
        manager.renderer->lock();
        // No one to cancel here: the importer's own limits end a reading that goes wrong.
        std::string reason;
        const bool imported = app::add_model_to_scene(manager.scene_graph, argv[1], {}, &reason);
        manager.renderer->unlock({}, false);
        if (!imported) {
            std::fprintf(stderr, "make_sample_project: cannot import %s: %s\n", argv[1], reason.c_str());
            return 1;
        }
        manager.save_scene(argv[3]);
        // The render core stays loaded to the end of this short program: unloading it
        // would pull the thread library from under its idle worker threads.
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_project: %s\n", e.what());
        return 1;
    }
    return 0;
}
