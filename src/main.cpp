// Blinkett: pocket LCD handhelds on the desktop.
#include "app/main_window.h"

int main() {
    return bk::RunProgram();
}
