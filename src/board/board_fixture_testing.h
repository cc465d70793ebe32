// The board test fixture: a GoogleTest fixture around BoardTestScene.
#pragma once
#include <gtest/gtest.h>

#include "board/board_scene_testing.h"

class BoardFixture : public ::testing::Test, public BoardTestScene {};
