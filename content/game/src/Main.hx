import flash.display.Sprite;
import flash.events.Event;
import flash.events.MouseEvent;
import flash.text.TextField;

/**
	"What is it?": a picture and three words; the pupil clicks the word that
	names the picture. A right word scores a point, shows "Great!" and deals
	the next picture; a wrong word turns red and shows "Try again!".
**/
class Main extends Sprite {
	static inline var STAGE_WIDTH = 721;
	static inline var STAGE_HEIGHT = 609;
	static inline var SKY = 0xDFF3FF;
	static inline var TITLE_INK = 0x1B4F8A;
	// About 1.25 s at 24 frames a second: long enough to read, short enough not to bore.
	static inline var FEEDBACK_FRAMES = 30;
	static inline var POP_FRAMES = 6;
	static inline var FADE_FRAMES = 8;
	static inline var PICTURE_Y = 255;

	// A fixed seed: every load deals the same game from the start.
	var rounds = new Rounds(20240);
	var score = 0;
	var frame = 0;
	var feedbackLeft = 0;
	var roundWon = false;

	var scoreText:TextField;
	var clouds:Array<Sprite> = [];
	var picture = new Sprite();
	var feedback = new Sprite();
	var feedbackText:TextField;
	var buttons:Array<WordButton> = [];

	static function main() {
		flash.Lib.current.addChild(new Main());
	}

	public function new() {
		super();
		drawScenery();
		addTitleAndScore();
		addPictureCard();
		addFeedback();
		addButtons();
		nextRound();
		addEventListener(Event.ENTER_FRAME, onFrame);
	}

	function drawScenery() {
		graphics.beginFill(SKY);
		graphics.drawRect(0, 0, STAGE_WIDTH, STAGE_HEIGHT);
		graphics.endFill();
		graphics.beginFill(0x8BC34A);
		graphics.drawRect(0, STAGE_HEIGHT - 19, STAGE_WIDTH, 19);
		graphics.endFill();
		for (start in [[40.0, 95.0], [430.0, 150.0]]) {
			var cloud = makeCloud();
			cloud.x = start[0];
			cloud.y = start[1];
			clouds.push(cloud);
			addChild(cloud);
		}
	}

	function makeCloud():Sprite {
		var cloud = new Sprite();
		cloud.mouseEnabled = false;
		// One fill per puff: overlaps inside a single fill would cut holes.
		var g = cloud.graphics;
		g.beginFill(0xFFFFFF);
		g.drawEllipse(-60, -18, 120, 40);
		g.endFill();
		g.beginFill(0xFFFFFF);
		g.drawCircle(-22, -18, 24);
		g.endFill();
		g.beginFill(0xFFFFFF);
		g.drawCircle(15, -22, 30);
		g.endFill();
		return cloud;
	}

	function addTitleAndScore() {
		var title = Label.create(40, TITLE_INK, STAGE_WIDTH);
		Label.show(title, "What is it?", 42);
		addChild(title);
		scoreText = Label.create(32, TITLE_INK, 200);
		scoreText.x = STAGE_WIDTH - 210;
		addChild(scoreText);
		showScore();
	}

	function addPictureCard() {
		var card = new Sprite();
		card.mouseEnabled = false;
		Panel.draw(card.graphics, 300, 260, 20, 4, 0x90CAF9, 0xFFFFFF);
		card.x = STAGE_WIDTH / 2 - 150;
		card.y = PICTURE_Y - 130;
		addChild(card);
		picture.mouseEnabled = false;
		picture.x = STAGE_WIDTH / 2;
		addChild(picture);
	}

	function addFeedback() {
		feedback.mouseEnabled = false;
		feedback.mouseChildren = false;
		feedback.x = STAGE_WIDTH / 2;
		feedback.y = 425;
		feedbackText = Label.create(56, 0, STAGE_WIDTH);
		feedbackText.x = -STAGE_WIDTH / 2;
		feedback.addChild(feedbackText);
		feedback.visible = false;
		addChild(feedback);
	}

	function addButtons() {
		for (i in 0...3) {
			var button = new WordButton();
			button.x = 30 + i * (WordButton.WIDTH + 30);
			button.y = 475;
			button.addEventListener(MouseEvent.CLICK, onChoice);
			buttons.push(button);
			addChild(button);
		}
	}

	function nextRound() {
		rounds.next();
		for (i in 0...buttons.length)
			buttons[i].deal(rounds.choices[i]);
		Pictures.draw(picture.graphics, rounds.answer);
		roundWon = false;
	}

	function onChoice(event:MouseEvent) {
		var button:WordButton = cast event.currentTarget;
		button.setEnabled(false);
		if (button.word == rounds.answer) {
			score++;
			showScore();
			button.paint(WordButton.RIGHT);
			for (other in buttons)
				other.setEnabled(false);
			roundWon = true;
			showFeedback("Great!", 0x2E9E3E);
		} else {
			button.paint(WordButton.WRONG);
			showFeedback("Try again!", 0xE0701A);
		}
	}

	function showScore() {
		Label.show(scoreText, 'Score: $score', 40);
	}

	function showFeedback(text:String, colour:Int) {
		Label.show(feedbackText, text, 0);
		// After the text: new text takes the default format, colour included.
		feedbackText.textColor = colour;
		feedbackLeft = FEEDBACK_FRAMES;
		feedback.visible = true;
	}

	function onFrame(_:Event) {
		frame++;
		picture.y = PICTURE_Y + 8 * Math.sin(frame * 0.15);
		for (i in 0...clouds.length) {
			var cloud = clouds[i];
			cloud.x += 1 + i * 0.5;
			if (cloud.x > STAGE_WIDTH + 70)
				cloud.x = -70;
		}
		if (feedbackLeft > 0)
			animateFeedback();
	}

	function animateFeedback() {
		feedbackLeft--;
		var shown = FEEDBACK_FRAMES - feedbackLeft;
		var scale = Math.min(1, 0.5 + 0.5 * shown / POP_FRAMES);
		feedback.scaleX = feedback.scaleY = scale;
		feedback.alpha = Math.min(1, feedbackLeft / FADE_FRAMES);
		if (feedbackLeft > 0)
			return;
		feedback.visible = false;
		if (roundWon)
			nextRound();
	}
}
