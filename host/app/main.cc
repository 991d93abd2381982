#include "app/application.h"

int main(int argc, char** argv) { return qantel::app::RunApplication(argc, argv); }
