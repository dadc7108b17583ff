# The program's resource folder, made by the build in ${LUMIVEX_RES_DIR} (build/res) from
# small generators of our own in scripts/ and the texts kept in scripts/res/. Nothing is copied
# from elsewhere: every picture, the sky, the sample model and the icons are drawn here.
#
#   images/splash-0.jpg ... splash-7.jpg   start-up splash pictures
#   images/default_env.hdr                 sky that a model import gives an open scene
#   images/preview_env2.hdr                light of asset thumbnails
#   images/preview_bkg1.png                backdrop of asset thumbnails
#   images/preview_env1.hdr                light of material previews
#   Cursors/OpenHand-24.png, -48, Grab-24.png, -48   hand cursors of library drags
#   docs/GettingStarted.md                 welcome text of the assistant pane
#   samples/sample_scene.obj, .mtl         sample model with an emissive panel
#   icons/lumivex.ico                      window icon; the folder marks the resource folder
#   icons/<Name>-<w>x<h>.png               interface icons of app/icons.h, from app/icons/*.svg,
#                                          at their size and at twice it
#   icons/ColorPanelHueWheel-150.png       hue ring of the colour picker

set(LUMIVEX_RES_DIR ${CMAKE_BINARY_DIR}/res)

# lumivex_resource_generator(<name> <libraries...>): scripts/<name>.cpp as a build tool.
function(lumivex_resource_generator name)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/scripts/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endfunction()

lumivex_resource_generator(make_splash_images gilext)
lumivex_resource_generator(make_default_env gilext)
lumivex_resource_generator(make_asset_preview_env gilext)
lumivex_resource_generator(make_preview_background gilext)
lumivex_resource_generator(make_material_preview_env gilext)
lumivex_resource_generator(make_cursors gilext)
lumivex_resource_generator(make_sample_model)
lumivex_resource_generator(make_icons)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
lumivex_resource_generator(render_icons PkgConfig::RSVG)
target_include_directories(render_icons PRIVATE ${CMAKE_SOURCE_DIR})
# The ring is drawn by the program's own function, which the picker also falls back on.
lumivex_resource_generator(make_hue_wheel gilext)
target_sources(make_hue_wheel PRIVATE ${CMAKE_SOURCE_DIR}/app/core/edit/hue_wheel_image.cpp
  ${CMAKE_SOURCE_DIR}/app/core/edit/colour_bytes.cpp ${CMAKE_SOURCE_DIR}/app/core/edit/hsv.cpp)
target_include_directories(make_hue_wheel PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)

set(splash_images)
foreach(n RANGE 7)
  list(APPEND splash_images ${LUMIVEX_RES_DIR}/images/splash-${n}.jpg)
endforeach()
add_custom_command(OUTPUT ${splash_images}
  COMMAND make_splash_images ${LUMIVEX_RES_DIR}/images DEPENDS make_splash_images
  COMMENT "Drawing the splash pictures images/splash-0.jpg ... splash-7.jpg")

set(default_env ${LUMIVEX_RES_DIR}/images/default_env.hdr)
add_custom_command(OUTPUT ${default_env}
  COMMAND make_default_env ${default_env} DEPENDS make_default_env
  COMMENT "Drawing the default environment images/default_env.hdr")

set(asset_preview_env ${LUMIVEX_RES_DIR}/images/preview_env2.hdr)
add_custom_command(OUTPUT ${asset_preview_env}
  COMMAND make_asset_preview_env ${asset_preview_env} DEPENDS make_asset_preview_env
  COMMENT "Drawing the light of asset thumbnails images/preview_env2.hdr")
set(preview_background ${LUMIVEX_RES_DIR}/images/preview_bkg1.png)
add_custom_command(OUTPUT ${preview_background}
  COMMAND make_preview_background ${preview_background} DEPENDS make_preview_background
  COMMENT "Drawing the backdrop of asset thumbnails images/preview_bkg1.png")

set(material_preview_env ${LUMIVEX_RES_DIR}/images/preview_env1.hdr)
add_custom_command(OUTPUT ${material_preview_env}
  COMMAND make_material_preview_env ${material_preview_env} DEPENDS make_material_preview_env
  COMMENT "Drawing the light of material previews images/preview_env1.hdr")

set(cursors)
foreach(name OpenHand Grab)
  list(APPEND cursors ${LUMIVEX_RES_DIR}/Cursors/${name}-24.png ${LUMIVEX_RES_DIR}/Cursors/${name}-48.png)
endforeach()
add_custom_command(OUTPUT ${cursors}
  COMMAND make_cursors ${LUMIVEX_RES_DIR} DEPENDS make_cursors
  COMMENT "Drawing the hand cursors Cursors/OpenHand and Cursors/Grab")

set(sample_model ${LUMIVEX_RES_DIR}/samples/sample_scene.obj ${LUMIVEX_RES_DIR}/samples/sample_scene.mtl)
add_custom_command(OUTPUT ${sample_model}
  COMMAND make_sample_model ${LUMIVEX_RES_DIR}/samples DEPENDS make_sample_model
  COMMENT "Writing the sample model samples/sample_scene.obj")

set(program_icon ${LUMIVEX_RES_DIR}/icons/lumivex.ico)
add_custom_command(OUTPUT ${program_icon}
  COMMAND make_icons ${LUMIVEX_RES_DIR}/icons DEPENDS make_icons
  COMMENT "Drawing the program icon icons/lumivex.ico")

# One stamp stands for the whole set: the list of files lives in app/icons.h.
file(GLOB icon_drawings CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/icons/*.svg)
set(interface_icons ${CMAKE_BINARY_DIR}/tools/interface_icons.stamp)
add_custom_command(OUTPUT ${interface_icons}
  COMMAND render_icons ${CMAKE_SOURCE_DIR}/app/icons ${LUMIVEX_RES_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E touch ${interface_icons}
  DEPENDS render_icons ${icon_drawings} ${CMAKE_SOURCE_DIR}/app/icons.h
  COMMENT "Rendering the interface icons into icons/")
set(hue_wheel ${LUMIVEX_RES_DIR}/icons/ColorPanelHueWheel-150.png)
add_custom_command(OUTPUT ${hue_wheel}
  COMMAND make_hue_wheel ${hue_wheel} DEPENDS make_hue_wheel
  COMMENT "Drawing the colour picker's hue ring icons/ColorPanelHueWheel-150.png")

set(getting_started ${LUMIVEX_RES_DIR}/docs/GettingStarted.md)
add_custom_command(OUTPUT ${getting_started}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/scripts/res/docs/GettingStarted.md ${getting_started}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/res/docs/GettingStarted.md
  COMMENT "Placing docs/GettingStarted.md")

add_custom_target(lumivex_resources ALL
  DEPENDS ${splash_images} ${default_env} ${asset_preview_env} ${preview_background} ${material_preview_env} ${cursors} ${sample_model} ${program_icon} ${interface_icons} ${hue_wheel}
          ${getting_started})
