#include "spectrum/time_utils.h"

#include <chrono>
#include <thread>

void msSleep(int milliseconds)
{
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
