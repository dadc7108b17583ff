/*
 * Checks the current-camera helpers of the app manager on a new document. `fit_current_camera`
 * frames only the visible geometry by rewriting the current camera's transform in place, and
 * returns false when there is nothing to frame. `get_current_camera` gives nothing back when the
 * document names no current camera. The fixture finds the transform path node at the manager's
 * current sensor path, so it must run after `new_scene`.
 */
#include "app/core/camera/current_camera.h"

#include "app/core/application/app_manager.h"
#include "app/core/camera/camera_view.h"
#include "app/core/core_test_support.h"
#include "app/core/document/app_keys.h"
#include "app/core/document_test_support.h"
#include "app/core/scene_graph_test_support.h"

#include "scenix/lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace graph_test;

// A new document (default camera, renderer of the default resolution) with a box.
class CurrentCamera : public ::testing::Test {
protected:
    CurrentCamera()
    {
        // `new_scene` runs on a real device, which the renderer resolution read below depends on.
        manager.device = document_test::real_device();
        manager.new_scene();
        transform = scenix::find_path_node(manager.scene_graph, manager.get_current_sensor_path());
    }
    app::app_manager_t manager{nullptr};
    scenix::path_node_ptr transform;
};

TEST_F(CurrentCamera, RefitFramesTheVisibleGeometryDirectly)
{
    ASSERT_TRUE(transform);
    const auto before = transform->get_transform_params();
    EXPECT_FALSE(app::fit_current_camera(manager)) << "nothing to frame";
    // Comparing the params pointer proves that a refused fit did not even replace the transform's
    // params object.
    EXPECT_EQ(transform->get_transform_params(), before);

    add_box(manager.scene_graph, path({"Box"}), {10.f, 0.f, 0.f}, {12.f, 3.f, 1.f});
    const auto hidden = add_box(manager.scene_graph, path({"Far"}), {500.f, 0.f, 0.f}, {501.f, 1.f, 1.f});
    // The far box is hidden. Had it been framed, the near box would fill far less than 0.98 of the
    // picture.
    hidden->set_local_params(manager.scene_graph->make_params({{sp::_visible_, false}}));
    ASSERT_TRUE(app::fit_current_camera(manager));

    vec3f eye, target, up;
    ASSERT_TRUE(app::get_camera_view(transform->get_transform_params()->get(), 0, eye, target, up));
    const scenix::matrix_t to_camera = app::look_at_matrix(eye, target, up);
    const auto size = manager.renderer->get_resolution();
    // The same projection as in the view tests, using the renderer's own resolution for the aspect
    // ratio.
    const float h = std::tan(15.f * 3.14159265f / 180.f), aspect = float(size[0]) / float(size[1]);
    scenix::box_t box;
    box.min = vec3f(10.f, 0.f, 0.f);
    box.max = vec3f(12.f, 3.f, 1.f);
    float widest = 0.f;
    for (const vec3f& corner : app::bbox_corners(box)) {
        const vec3f p = scenix::transform_point(to_camera, corner);
        ASSERT_LT(p[2], 0.f);
        const float x = std::abs(p[0] / -p[2] / (h * aspect)), y = std::abs(p[1] / -p[2] / h);
        EXPECT_LE(x, 1.0001f);
        EXPECT_LE(y, 1.0001f);
        widest = std::max({widest, x, y});
    }
    EXPECT_GT(widest, 0.98f) << "tight on the visible box: the hidden one is left out";
}

TEST_F(CurrentCamera, NothingWithoutACurrentCamera)
{
    // Removing the current-sensor key leaves the document with no current camera.
    manager.document_settings.erase(app::document_key::current_sensor);
    scenix::box_t box;
    box.min = vec3f(0.f, 0.f, 0.f);
    box.max = vec3f(1.f, 1.f, 1.f);
    scenix::path_node_ptr node;
    plexo::any_map params = {{sp::_name_, std::string("kept")}};
    EXPECT_FALSE(app::get_current_camera(manager, box, node, params));
    // On refusal the output node stays null and the params keep their one original key.
    EXPECT_FALSE(node);
    EXPECT_EQ(params.size(), 1u);
}

} // namespace
