#include "engine/loop/Engine.h"

int main() {
    engine::Engine e;
    return e.run(1);
}
