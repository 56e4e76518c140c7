// content_check [ROOT]: checks i18n/, content/ and layout/ under ROOT (default:
// the source tree) and names every fault; exit 1 when there is any.
#include <iostream>

#include "ContentCheck.h"

int main(int argc, char** argv) {
  std::string root = argc > 1 ? argv[1] : TOVALO_SOURCE_DIR;
  if (argc > 2) {
    std::cerr << "usage: content_check [ROOT]\n";
    return 2;
  }
  if (!contentcheck::HasServerRecogniser())
    std::cout << "note: built without the server, \"QUERYSELECT\" is not checked against its recogniser\n";
  const auto findings = contentcheck::Check(contentcheck::LoadTree(root));
  for (const auto& f : findings) std::cout << f.where << ": " << f.fault << "\n";
  if (findings.empty()) {
    std::cout << "content check: no faults\n";
    return 0;
  }
  std::cout << "content check: " << findings.size() << " fault(s)\n";
  return 1;
}
