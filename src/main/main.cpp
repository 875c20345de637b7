/*
 * Hands app_main to run_main_routine, which ends the process itself.
 */
#include "src/main/app_main.h"
#include "src/main/main_routine.h"

int main() {
  corvane::run_main_routine(corvane::app_main);
}
