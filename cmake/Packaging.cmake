# The Debian package: `cpack -G DEB` in the build folder writes velmora3gp_<version>_<arch>.deb
# from the install rules.
set(CPACK_PACKAGE_NAME velmora3gp)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Velmora developers <packages@velmora.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts video files to 3GP and 3G2 for mobile phones")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Velmora developers <packages@velmora.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.example.org/")
# Libraries the programs link come from dpkg-shlibdeps; the AMR narrow-band encoder lives only in
# the extra build of libavcodec, and windows need Qt's platform plugins. The window's layout is
# drawn in DejaVu Sans Condensed (fonts-dejavu-extra; wider families cut its labels), and
# subtitles drawn into the pictures need DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libavcodec-extra59, qt6-qpa-plugins, fonts-dejavu-core, fonts-dejavu-extra")
# Help pages and links open in the desktop's browser through xdg-open; without it the help
# pages still open in the program's own viewer. Qt's own translations give the standard buttons
# and dialogs in the user's language. File names in Chinese, Japanese or Korean need a font
# with those characters (fontconfig falls back to it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines and marks the
# empty one as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora 3GP Video Converter turns a list of video files into 3GP and 3G2
files that mobile phones play: H.263 or MPEG-4 Part 2 video with AMR
narrow-band sound. Each listed file shows a thumbnail and its media
information; a file can be previewed and trimmed; output settings can be
kept as named profiles; the batch run shows its progress and can be stopped.

The package also holds velmora-engine, the same conversion engine as a
console program.")
include(CPack)
