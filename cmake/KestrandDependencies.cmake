# Every outside library the project links, found once here.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Qml Quick Network WebSockets HttpServer DBus Concurrent)
qt_standard_project_setup()
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Threads REQUIRED)
# Hashes, HMAC, P-256 arithmetic and secure random bytes of the KS Server code exchange.
find_package(OpenSSL 3.0 REQUIRED COMPONENTS Crypto)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3>=3.35)
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib>=1.13)
pkg_check_modules(FLACPP REQUIRED IMPORTED_TARGET flac++>=1.4)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# The shipped Milkdrop presets: a tar archive compressed with XZ, read in memory.
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_package(ICU REQUIRED COMPONENTS uc)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv>=2.0)
# What the playback bridge reads of libmpv's filters (their options), which libmpv does not tell.
pkg_check_modules(AVFILTER REQUIRED IMPORTED_TARGET libavfilter libavutil)
# Which output device the sound goes to, for the equalizer's per-output profiles.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# Network shares mounted through GVfs.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
# The QR code of a KS Server's pairing link.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode>=4.0)
