// Heavy headers of the test executables.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <string>
#include <vector>
