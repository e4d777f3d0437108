# Every outside library the project links, found once here.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick Network WebSockets HttpServer DBus Concurrent)
qt_standard_project_setup()
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3>=3.35)
