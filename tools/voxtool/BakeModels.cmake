# rubble_bake_models(<target> VOX <file.vox>... [DEPENDS <target-or-file>...])
#
# Bakes each VOX file (model 0) into ${RUBBLE_GEN_ASSET_DIR}/models/<name>.rbm with rubble-vox and
# makes rubble_assets depend on the result. A generator that writes .vox files at build time
# passes its output paths as VOX and its target as DEPENDS, e.g.
#   rubble_bake_models(bake_generated VOX ${RUBBLE_GEN_ASSET_DIR}/models/sofa.vox DEPENDS modelgen_run)
function(rubble_bake_models target)
  cmake_parse_arguments(ARG "" "" "VOX;DEPENDS" ${ARGN})
  set(outputs)
  file(MAKE_DIRECTORY ${RUBBLE_GEN_ASSET_DIR}/models)
  foreach(vox ${ARG_VOX})
    get_filename_component(name ${vox} NAME_WE)
    set(out ${RUBBLE_GEN_ASSET_DIR}/models/${name}.rbm)
    add_custom_command(OUTPUT ${out}
      COMMAND rubble-vox bake ${vox} ${out}
      DEPENDS ${vox} rubble-vox ${ARG_DEPENDS}
      COMMENT "Baking ${name}.rbm"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  if(ARG_DEPENDS)
    foreach(dep ${ARG_DEPENDS})
      if(TARGET ${dep})
        add_dependencies(${target} ${dep})
      endif()
    endforeach()
  endif()
  add_dependencies(rubble_assets ${target})
endfunction()
