# One step of making the Windows downloads (cmake/windows_dist.cmake runs
# them): STEP is
#   signing      the signatures folder emptied for the settings given
#   stage        qx.exe, its texts and its bill of materials in
#                STAGE/Qx-VERSION, qx.exe signed
#   uninstallers the two uninstall.exe in UNINSTALLERS/all and /user, signed
#   zip          the portable zip ZIP of the staged folder
#   installer    the installer SETUP, signed
# Every file is dated EPOCH (the release's SOURCE_DATE_EPOCH), so that the
# same sources give the same bytes. Signing (Authenticode, osslsigncode): with
# SIGNING_KEY and SIGNING_CERT a file is signed, dated EPOCH, and its detached
# signature kept in SIGNATURE_DIR with the certificate; with SIGNATURES (such
# a folder) its kept signature is attached instead; with neither, nothing is
# signed.
#   cmake -DSTEP=... -DVERSION=... -DEPOCH=... [settings] -P windows_pack.cmake
if("${EPOCH}" STREQUAL "")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH gives the files' dates; scripts/windows.sh sets it")
endif()

# Signs FILE in place, or attaches its kept signature NAME.sig.
function(qx_sign file name)
  if(SIGNATURES)
    execute_process(COMMAND "${OSSLSIGNCODE}" attach-signature -sigin "${SIGNATURES}/${name}.sig"
                            -CAfile "${SIGNATURES}/certificate.pem" -in "${file}" -out "${file}.signed"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  elseif(SIGNING_KEY)
    execute_process(COMMAND "${OSSLSIGNCODE}" sign -certs "${SIGNING_CERT}" -key "${SIGNING_KEY}" -h sha256
                            -n "Qx ${VERSION}" -time "${EPOCH}" -in "${file}" -out "${file}.signed"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(MAKE_DIRECTORY "${SIGNATURE_DIR}")
    execute_process(COMMAND "${OSSLSIGNCODE}" extract-signature -pem -in "${file}.signed"
                            -out "${SIGNATURE_DIR}/${name}.sig"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(COPY_FILE "${SIGNING_CERT}" "${SIGNATURE_DIR}/certificate.pem")
  else()
    return()
  endif()
  file(RENAME "${file}.signed" "${file}")
  message(STATUS "signed ${name}")
endfunction()

# Dates every file and folder under DIR (and DIR itself) EPOCH.
function(qx_date dir)
  execute_process(COMMAND find "${dir}" -exec touch --no-dereference "--date=@${EPOCH}" {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Text for Windows: CRLF line ends.
function(qx_windows_text from to)
  file(READ "${from}" text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${to}" "${text}")
endfunction()

# The installer's facts, as installer.nsi takes them.
set(nsis_facts "-DQX_VERSION=${VERSION}" "-DQX_VERSION_QUAD=${VERSION_QUAD}" "-DQX_PUBLISHER=${PUBLISHER}"
    "-DQX_ICON=${ICON}" "-DQX_WIZARD_BITMAP=${WIZARD_BITMAP}")

if(STEP STREQUAL "signing")
  # Signatures of other settings go; a folder of kept ones to attach stays.
  if(NOT SIGNATURES STREQUAL SIGNATURE_DIR)
    file(REMOVE_RECURSE "${SIGNATURE_DIR}")
  endif()
  if(SIGNING_KEY AND NOT SIGNING_CERT)
    message(FATAL_ERROR "QX_SIGNING_KEY needs QX_SIGNING_CERT, the key's certificate")
  endif()
  file(WRITE "${STAMP}" "key ${SIGNING_KEY}\ncertificate ${SIGNING_CERT}\nsignatures ${SIGNATURES}\n")
elseif(STEP STREQUAL "stage")
  set(folder "${STAGE}/Qx-${VERSION}")
  file(REMOVE_RECURSE "${STAGE}")
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${EXE}" "${folder}/qx.exe")
  file(CHMOD "${folder}/qx.exe" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                            WORLD_READ WORLD_EXECUTE)
  qx_sign("${folder}/qx.exe" qx.exe)
  qx_windows_text("${LICENSE}" "${folder}/LICENSE.txt")
  set(QX_VERSION "${VERSION}")
  configure_file("${README}" "${folder}/README.txt.lf" @ONLY)
  qx_windows_text("${folder}/README.txt.lf" "${folder}/README.txt")
  file(REMOVE "${folder}/README.txt.lf")
  qx_windows_text("${NOTICES}" "${folder}/THIRD-PARTY-NOTICES.txt")
  # The bill of materials as written: data, not text to read.
  file(COPY_FILE "${SPDX}" "${folder}/qx.spdx.json")
  foreach(name IN ITEMS LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt qx.spdx.json)
    file(CHMOD "${folder}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                               WORLD_READ WORLD_EXECUTE)
  qx_date("${STAGE}")
  # The stage's own files are dated EPOCH; the build's stamp is dated now.
  file(WRITE "${STAMP}" "")
elseif(STEP STREQUAL "uninstallers")
  # Programs of their own that the installer carries: one for an install for
  # all users, run as administrator, one for an install for the current user.
  file(REMOVE_RECURSE "${UNINSTALLERS}")
  file(MAKE_DIRECTORY "${UNINSTALLERS}/all" "${UNINSTALLERS}/user")
  execute_process(COMMAND "${MAKENSIS}" -V2 -WX -NOCD ${nsis_facts} -DQX_UNINSTALLER -DQX_FOR_ALL_USERS
                          "-DQX_OUTFILE=${UNINSTALLERS}/all/uninstall.exe" "${SCRIPT}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${MAKENSIS}" -V2 -WX -NOCD ${nsis_facts} -DQX_UNINSTALLER
                          "-DQX_OUTFILE=${UNINSTALLERS}/user/uninstall.exe" "${SCRIPT}" COMMAND_ERROR_IS_FATAL ANY)
  qx_sign("${UNINSTALLERS}/all/uninstall.exe" uninstall-all.exe)
  qx_sign("${UNINSTALLERS}/user/uninstall.exe" uninstall-user.exe)
elseif(STEP STREQUAL "zip")
  set(folder "Qx-${VERSION}")
  file(REMOVE "${ZIP}")
  list(TRANSFORM FILES PREPEND "${folder}/")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP_PROGRAM}" -q -X "${ZIP}" "${folder}/" ${FILES}
                  WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "built ${ZIP}")
elseif(STEP STREQUAL "installer")
  file(REMOVE "${SETUP}")
  execute_process(COMMAND "${MAKENSIS}" -V2 -WX -NOCD ${nsis_facts} "-DQX_STAGE=${STAGE}/Qx-${VERSION}"
                          "-DQX_UNINSTALLER_ALL=${UNINSTALLERS}/all/uninstall.exe"
                          "-DQX_UNINSTALLER_USER=${UNINSTALLERS}/user/uninstall.exe" "-DQX_OUTFILE=${SETUP}" "${SCRIPT}"
                  COMMAND_ERROR_IS_FATAL ANY)
  qx_sign("${SETUP}" setup.exe)
  message(STATUS "built ${SETUP}")
else()
  message(FATAL_ERROR "no step ${STEP}")
endif()
