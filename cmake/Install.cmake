# What `cmake --install` puts where (GNUInstallDirs), for a plain install and
# for the package alike: the programs in bin/, their images in
# share/kestrova/, and the files that join Kestrova to the desktop, the
# manual and the shell. The build folder keeps its own layout: the images
# beside the programs in bin/.
include(GNUInstallDirs)

# The desktop's name for the application (desktop entry, icon, AppStream
# entry): the organisation domain kestrova.app, reversed.
set(KESTROVA_APP_ID app.kestrova.Kestrova)
# The product web site, the one the About panel's update check asks.
set(KESTROVA_HOMEPAGE https://kestrova.example.com/)
# The release date that the manual pages, the AppStream entry and the
# package's changelog give: today, or SOURCE_DATE_EPOCH's day when set, so
# that a rebuild of a release gives the same files.
string(TIMESTAMP KESTROVA_RELEASE_DATE "%Y-%m-%d" UTC)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(kestrova_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(kestrova_generated ${PROJECT_BINARY_DIR}/packaging)
set(kestrova_data_dir ${CMAKE_INSTALL_DATADIR})
# systemd reads the user units of packages from lib/systemd/user below the
# prefix, whatever the system's library folder is called.
set(kestrova_user_unit_dir lib/systemd/user)

find_program(KESTROVA_GZIP gzip REQUIRED)

# kestrova_gzip_file(SOURCE OUTPUT_VARIABLE): a step of every build that
# compresses SOURCE as Debian ships manuals and changelogs (best
# compression, no name or time stamp inside) into SOURCE.gz, whose path it
# returns.
function(kestrova_gzip_file source output_variable)
  add_custom_command(
    OUTPUT ${source}.gz
    COMMAND ${KESTROVA_GZIP} -9 -n -k -f ${source}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  get_filename_component(name ${source} NAME)
  string(MAKE_C_IDENTIFIER "kestrova_gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${source}.gz)
  set(${output_variable} ${source}.gz PARENT_SCOPE)
endfunction()

# kestrova_install_manual(NAME): the manual page NAME.1 of packaging/man,
# with the version and the date filled in, compressed.
function(kestrova_install_manual name)
  configure_file(${kestrova_packaging}/man/${name}.1.in ${kestrova_generated}/man/${name}.1 @ONLY)
  kestrova_gzip_file(${kestrova_generated}/man/${name}.1 manual)
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The command-line tool: the program, its manual, its completion, and the
# user service and timer that run it (installed, enabled by nobody).
install(TARGETS kestrova-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
kestrova_install_manual(kestrova-cli)
install(FILES ${kestrova_packaging}/kestrova-cli.bash-completion
        DESTINATION ${kestrova_data_dir}/bash-completion/completions RENAME kestrova-cli)
install(FILES ${kestrova_packaging}/systemd/kestrova-backup.service
              ${kestrova_packaging}/systemd/kestrova-backup.timer
        DESTINATION ${kestrova_user_unit_dir})

if(KESTROVA_BUILD_GUI)
  # The application and the maintenance command, and their manuals.
  install(TARGETS kestrova kestrova-context-menu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kestrova_install_manual(kestrova)
  kestrova_install_manual(kestrova-context-menu)

  # The images the program loads (splash, window and tray icon).
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icon.ico ${PROJECT_SOURCE_DIR}/resources/kvx_icon.png
          DESTINATION ${kestrova_data_dir}/kestrova)
  # The translations that translations/ holds, none at all as yet.
  if(KESTROVA_QM_FILES)
    install(FILES ${KESTROVA_QM_FILES} DESTINATION ${kestrova_data_dir}/kestrova/translations)
  endif()

  # The menu entry, its icon at the desktop's sizes, and the software
  # centres' entry.
  install(FILES ${kestrova_packaging}/${KESTROVA_APP_ID}.desktop
          DESTINATION ${kestrova_data_dir}/applications)
  foreach(size IN ITEMS 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/hicolor/${size}x${size}.png
            DESTINATION ${kestrova_data_dir}/icons/hicolor/${size}x${size}/apps
            RENAME ${KESTROVA_APP_ID}.png)
  endforeach()
  configure_file(${kestrova_packaging}/${KESTROVA_APP_ID}.metainfo.xml.in
                 ${kestrova_generated}/${KESTROVA_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${kestrova_generated}/${KESTROVA_APP_ID}.metainfo.xml
          DESTINATION ${kestrova_data_dir}/metainfo)
endif()
