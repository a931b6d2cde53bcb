// velmora-math: the machine's mathematics, through the game's own rules (app/math/).
#include <string>
#include <vector>

#include "app/math/MathCommand.h"

int main(int argc, char** argv) {
    return machine_math::RunMathCommand(std::vector<std::string>(argv + 1, argv + argc));
}
