#pragma once

#include <string>

namespace test_support {

// The <library_geometries> element of a COLLADA file holding one triangle, geometry "tri",
// with the given nine coordinates.
inline std::string triangle_geometry_dae(const std::string& positions)
{
    return R"(<library_geometries>
    <geometry id="tri" name="tri"><mesh>
      <source id="tri-pos">
        <float_array id="tri-pos-array" count="9">)" + positions + R"(</float_array>
        <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common>
      </source>
      <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>)";
}

// A COLLADA file of one triangle (node "tri") and one perspective camera "Shot" (node
// "shot-node") placed by a look-at. `asset` is the content of the file's <asset> element
// (its up_axis), `positions` the triangle's nine coordinates, `optics` the content of
// <perspective> before the clip distances, `lookat` the eye, target and up.
inline std::string camera_dae(const std::string& asset, const std::string& positions, const std::string& optics,
                              const std::string& lookat)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset>)" + asset + R"(</asset>
  <library_cameras>
    <camera id="cam" name="Shot"><optics><technique_common>
      <perspective>)" + optics + R"(<znear>0.1</znear><zfar>100</zfar></perspective>
    </technique_common></optics></camera>
  </library_cameras>
  )" + triangle_geometry_dae(positions) + R"(
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="tri-node" name="tri"><instance_geometry url="#tri"/></node>
      <node id="shot-node" name="Shot"><lookat>)" + lookat + R"(</lookat><instance_camera url="#cam"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";
}

} // namespace test_support
