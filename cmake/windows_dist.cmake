# The Windows downloads, in QX_WINDOWS_DIST_DIR: the portable zip
# Qx-VERSION-win64.zip (target qx_windows_zip) and the NSIS installer
# Qx-VERSION-setup.exe (target qx_windows_installer; qx_windows_dist makes
# both), remade when any of their inputs changes. Each step is one run of
# cmake/windows_pack.cmake. Signed as the three settings say (that script
# tells how); scripts/windows.sh passes them from its environment.
set(QX_WINDOWS_DIST_DIR "${PROJECT_BINARY_DIR}/dist" CACHE PATH "Where the zip and the installer are written")
set(QX_SIGNING_KEY "$ENV{QX_SIGNING_KEY}" CACHE FILEPATH "A code-signing key (PEM) to sign the programs with")
set(QX_SIGNING_CERT "$ENV{QX_SIGNING_CERT}" CACHE FILEPATH "The signing key's certificate (PEM)")
set(QX_SIGNATURES "$ENV{QX_SIGNATURES}" CACHE PATH "A folder of kept signatures to attach instead of signing")
# The files' dates: the release's, as scripts/lib.sh sets it.
set(qx_epoch "$ENV{SOURCE_DATE_EPOCH}")

find_program(QX_MAKENSIS makensis)
find_program(QX_ZIP zip)
set(qx_pack "${PROJECT_SOURCE_DIR}/cmake/windows_pack.cmake")
set(qx_stage "${PROJECT_BINARY_DIR}/stage")
set(qx_uninstallers "${PROJECT_BINARY_DIR}/uninstaller")
set(qx_nsi "${QX_WINDOWS_SHARE}/installer.nsi")
set(qx_wizard_bitmap "${QX_WINDOWS_SHARE}/wizard.bmp")
set(qx_signature_dir "${QX_WINDOWS_DIST_DIR}/signatures")
set(qx_zip "${QX_WINDOWS_DIST_DIR}/Qx-${PROJECT_VERSION}-win64.zip")
set(qx_setup "${QX_WINDOWS_DIST_DIR}/Qx-${PROJECT_VERSION}-setup.exe")
# What the folder holds, in the zip's order.
set(QX_WINDOWS_FILES qx.exe LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt qx.spdx.json)

# The notices of what qx.exe links and its bill of materials (SPDX), both
# from the facts in share/notices/windows.json, with the versions dpkg has
# installed: remade when a package changes.
find_program(QX_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(qx_notices_facts "${PROJECT_SOURCE_DIR}/share/notices/windows.json")
file(GLOB qx_notices_texts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/share/notices/windows/*.txt")
set(QX_WINDOWS_NOTICES "${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt")
set(QX_WINDOWS_SPDX "${PROJECT_BINARY_DIR}/qx.spdx.json")
add_custom_command(
  OUTPUT "${QX_WINDOWS_NOTICES}" "${QX_WINDOWS_SPDX}"
  COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${qx_epoch}" "${QX_PYTHON}"
          "${PROJECT_SOURCE_DIR}/cmake/notices.py" "${qx_notices_facts}" "${QX_WINDOWS_NOTICES}" "${QX_WINDOWS_SPDX}"
          "--version=${PROJECT_VERSION}" "--licence=${PROJECT_SOURCE_DIR}/LICENSE"
  DEPENDS "${qx_notices_facts}" ${qx_notices_texts} "${PROJECT_SOURCE_DIR}/cmake/notices.py"
          "${PROJECT_SOURCE_DIR}/LICENSE" /var/lib/dpkg/status
  COMMENT "Writing the notices and the bill of materials of qx.exe"
  VERBATIM)

# The signing settings and the files they name.
set(qx_signing_files "")
if(QX_SIGNATURES)
  foreach(name IN ITEMS qx.exe uninstall-all.exe uninstall-user.exe setup.exe)
    list(APPEND qx_signing_files "${QX_SIGNATURES}/${name}.sig")
  endforeach()
  list(APPEND qx_signing_files "${QX_SIGNATURES}/certificate.pem")
elseif(QX_SIGNING_KEY)
  list(APPEND qx_signing_files "${QX_SIGNING_KEY}" "${QX_SIGNING_CERT}")
endif()
set(qx_signing "")
if(QX_SIGNATURES OR QX_SIGNING_KEY)
  find_program(QX_OSSLSIGNCODE osslsigncode REQUIRED)
  set(qx_signing "-DOSSLSIGNCODE=${QX_OSSLSIGNCODE}" "-DSIGNING_KEY=${QX_SIGNING_KEY}"
      "-DSIGNING_CERT=${QX_SIGNING_CERT}" "-DSIGNATURES=${QX_SIGNATURES}")
endif()
set(qx_pack_facts "-DVERSION=${PROJECT_VERSION}" "-DEPOCH=${qx_epoch}" "-DSIGNATURE_DIR=${qx_signature_dir}"
    ${qx_signing})
set(qx_nsis_facts "-DMAKENSIS=${QX_MAKENSIS}" "-DSCRIPT=${qx_nsi}" "-DVERSION_QUAD=${QX_RC_VERSION_DOTS}"
    "-DPUBLISHER=${QX_PUBLISHER}" "-DICON=${QX_RC_ICON}" "-DWIZARD_BITMAP=${qx_wizard_bitmap}")

# The signatures folder, emptied when the settings change.
set(qx_signing_stamp "${PROJECT_BINARY_DIR}/signing-settings.txt")
add_custom_command(
  OUTPUT "${qx_signing_stamp}"
  COMMAND "${CMAKE_COMMAND}" -DSTEP=signing ${qx_pack_facts} "-DSTAMP=${qx_signing_stamp}" -P "${qx_pack}"
  DEPENDS ${qx_signing_files} "${qx_pack}"
  COMMENT "Reading the signing settings"
  VERBATIM)

set(qx_stage_stamp "${qx_stage}.stamp")
set(qx_staged "")
foreach(name IN LISTS QX_WINDOWS_FILES)
  list(APPEND qx_staged "${qx_stage}/Qx-${PROJECT_VERSION}/${name}")
endforeach()
add_custom_command(
  OUTPUT "${qx_stage_stamp}"
  BYPRODUCTS ${qx_staged}
  COMMAND "${CMAKE_COMMAND}" -DSTEP=stage ${qx_pack_facts} "-DSTAGE=${qx_stage}" "-DSTAMP=${qx_stage_stamp}"
          "-DEXE=$<TARGET_FILE:qx>" "-DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
          "-DREADME=${QX_WINDOWS_SHARE}/README.txt.in" "-DNOTICES=${QX_WINDOWS_NOTICES}" "-DSPDX=${QX_WINDOWS_SPDX}"
          -P "${qx_pack}"
  DEPENDS qx "$<TARGET_FILE:qx>" "${PROJECT_SOURCE_DIR}/LICENSE" "${QX_WINDOWS_SHARE}/README.txt.in"
          "${QX_WINDOWS_NOTICES}" "${QX_WINDOWS_SPDX}" "${qx_signing_stamp}" "${qx_pack}"
  COMMENT "Staging qx.exe and its texts"
  VERBATIM)

add_custom_command(
  OUTPUT "${qx_zip}"
  COMMAND "${CMAKE_COMMAND}" -DSTEP=zip ${qx_pack_facts} "-DSTAGE=${qx_stage}" "-DZIP=${qx_zip}"
          "-DZIP_PROGRAM=${QX_ZIP}" "-DFILES=${QX_WINDOWS_FILES}" -P "${qx_pack}"
  DEPENDS "${qx_stage_stamp}" "${qx_pack}"
  COMMENT "Packing the portable zip"
  VERBATIM)

set(qx_uninstaller_files "${qx_uninstallers}/all/uninstall.exe" "${qx_uninstallers}/user/uninstall.exe")
add_custom_command(
  OUTPUT ${qx_uninstaller_files}
  COMMAND "${CMAKE_COMMAND}" -DSTEP=uninstallers ${qx_pack_facts} ${qx_nsis_facts} "-DUNINSTALLERS=${qx_uninstallers}"
          -P "${qx_pack}"
  DEPENDS "${qx_nsi}" "${QX_RC_ICON}" "${qx_wizard_bitmap}" "${qx_signing_stamp}" "${qx_pack}"
  COMMENT "Making the uninstallers"
  VERBATIM)

add_custom_command(
  OUTPUT "${qx_setup}"
  COMMAND "${CMAKE_COMMAND}" -DSTEP=installer ${qx_pack_facts} ${qx_nsis_facts} "-DSTAGE=${qx_stage}"
          "-DUNINSTALLERS=${qx_uninstallers}" "-DSETUP=${qx_setup}" -P "${qx_pack}"
  DEPENDS "${qx_stage_stamp}" ${qx_uninstaller_files} "${qx_nsi}" "${QX_RC_ICON}" "${qx_wizard_bitmap}" "${qx_pack}"
  COMMENT "Making the installer"
  VERBATIM)

add_custom_target(qx_windows_zip DEPENDS "${qx_zip}")
add_custom_target(qx_windows_installer DEPENDS "${qx_setup}")
add_custom_target(qx_windows_dist DEPENDS "${qx_zip}" "${qx_setup}")
