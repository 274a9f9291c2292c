// Lets a public header declare GetOptionDescription without including the
// option parser; sources that call it include <boost/program_options.hpp>.
#pragma once

namespace boost::program_options {
class options_description;
}
