#include <iostream>

int main()
{
    std::cerr << "selfview: not built yet\n";
    return 1;
}
