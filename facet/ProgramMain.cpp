// The program entry of every Facet program: the module does the rest.
#include "facet/loop/AppModule.h"

int main(int argc, char** argv)
{
  return Kelo::Facet::runProgram(argc, argv);
}
