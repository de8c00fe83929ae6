// make_bdmv: writes a Blu-ray disc tree (see make_bdmv_lib.h for what it holds).
#include "tools/make_bdmv_lib.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root, error;
    const std::optional<BdmvGen::Tree> tree = BdmvGen::Parse_Command_Line(args, root, error);
    if (!tree) {
        std::cerr << error << '\n';
        return 2;
    }
    if (!BdmvGen::Write_Tree(root, *tree)) {
        std::cerr << "cannot write " << root << '\n';
        return 1;
    }
    return 0;
}
