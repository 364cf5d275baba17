import flash.display.Graphics;

/**
	Hand-drawn pictures of the game's words, centred on (0, 0) and about
	220 pixels across, with a dark outline like a children's colouring book.
**/
class Pictures {
	static inline var INK = 0x333333;

	public static function draw(g:Graphics, word:String) {
		g.clear();
		// Ruffle leaves a dot where this line style starts, at (0, 0); every
		// picture covers its centre, which hides it (see Panel).
		g.lineStyle(4, INK);
		switch (word) {
			case "apple": apple(g);
			case "ball": ball(g);
			case "car": car(g);
			case "cat": cat(g);
			case "egg": egg(g);
			case "fish": fish(g);
			case "house": house(g);
			case "star": star(g);
			case "sun": sun(g);
			case "tree": tree(g);
			case _: throw 'no picture for "$word"';
		}
	}

	static function polygon(g:Graphics, fill:Int, points:Array<Float>) {
		g.beginFill(fill);
		g.moveTo(points[0], points[1]);
		var i = 2;
		while (i < points.length) {
			g.lineTo(points[i], points[i + 1]);
			i += 2;
		}
		g.lineTo(points[0], points[1]);
		g.endFill();
	}

	static function disc(g:Graphics, fill:Int, x:Float, y:Float, radius:Float) {
		g.beginFill(fill);
		g.drawCircle(x, y, radius);
		g.endFill();
	}

	static function apple(g:Graphics) {
		g.beginFill(0xE53935);
		g.moveTo(0, -55);
		g.curveTo(50, -95, 85, -40);
		g.curveTo(110, 30, 45, 85);
		g.curveTo(20, 100, 0, 85);
		g.curveTo(-20, 100, -45, 85);
		g.curveTo(-110, 30, -85, -40);
		g.curveTo(-50, -95, 0, -55);
		g.endFill();
		g.lineStyle(8, 0x6D4C41);
		g.moveTo(0, -55);
		g.curveTo(0, -80, 12, -98);
		g.lineStyle(3, INK);
		g.beginFill(0x43A047);
		g.moveTo(8, -80);
		g.curveTo(40, -112, 72, -90);
		g.curveTo(40, -64, 8, -80);
		g.endFill();
	}

	static function ball(g:Graphics) {
		disc(g, 0xE53935, 0, 0, 85);
		g.lineStyle(6, 0xFFFFFF);
		g.moveTo(-52, -67);
		g.curveTo(-5, 0, -52, 67);
		g.moveTo(52, -67);
		g.curveTo(5, 0, 52, 67);
		g.lineStyle();
		g.beginFill(0xFFFFFF, 0.6);
		g.drawEllipse(-55, -60, 30, 20);
		g.endFill();
	}

	static function car(g:Graphics) {
		polygon(g, 0xE53935, [-55, -5, -35, -60, 40, -60, 65, -5]);
		polygon(g, 0xBBDEFB, [-42, -10, -28, -50, -2, -50, -2, -10]);
		polygon(g, 0xBBDEFB, [8, -10, 8, -50, 34, -50, 52, -10]);
		g.beginFill(0xE53935);
		g.drawRoundRect(-105, -10, 210, 60, 24, 24);
		g.endFill();
		for (x in [-55.0, 55.0]) {
			disc(g, 0x222222, x, 50, 25);
			disc(g, 0xBDBDBD, x, 50, 9);
		}
		disc(g, 0xFFEB3B, 95, 10, 7);
	}

	static function cat(g:Graphics) {
		polygon(g, 0x9E9E9E, [-75, -30, -60, -105, -15, -65]);
		polygon(g, 0x9E9E9E, [75, -30, 60, -105, 15, -65]);
		g.beginFill(0x9E9E9E);
		g.drawEllipse(-85, -75, 170, 150);
		g.endFill();
		for (x in [-32.0, 32.0]) {
			g.beginFill(0x9CCC65);
			g.drawEllipse(x - 14, -30, 28, 34);
			g.endFill();
			disc(g, 0x222222, x, -13, 6);
		}
		polygon(g, 0xF48FB1, [-10, 12, 10, 12, 0, 24]);
		g.moveTo(0, 24);
		g.curveTo(-8, 40, -22, 34);
		g.moveTo(0, 24);
		g.curveTo(8, 40, 22, 34);
		g.lineStyle(2, INK);
		for (side in [-1.0, 1.0]) {
			g.moveTo(side * 30, 18);
			g.lineTo(side * 110, 5);
			g.moveTo(side * 30, 26);
			g.lineTo(side * 110, 32);
		}
	}

	static function egg(g:Graphics) {
		g.beginFill(0xFFF3D6);
		g.moveTo(0, -95);
		g.curveTo(68, -92, 70, 15);
		g.curveTo(66, 92, 0, 92);
		g.curveTo(-66, 92, -70, 15);
		g.curveTo(-68, -92, 0, -95);
		g.endFill();
	}

	static function fish(g:Graphics) {
		polygon(g, 0xFB8C00, [55, 0, 105, -45, 105, 45]);
		g.beginFill(0xFFA726);
		g.drawEllipse(-95, -55, 165, 110);
		g.endFill();
		g.moveTo(-10, -45);
		g.curveTo(10, 0, -10, 45);
		disc(g, 0xFFFFFF, -55, -12, 12);
		disc(g, 0x222222, -53, -12, 5);
	}

	static function house(g:Graphics) {
		g.beginFill(0xFFCC80);
		g.drawRect(-75, -15, 150, 110);
		g.endFill();
		polygon(g, 0xD32F2F, [-100, -10, 0, -100, 100, -10]);
		g.beginFill(0x8D6E63);
		g.drawRect(-50, 35, 40, 60);
		g.endFill();
		g.beginFill(0xBBDEFB);
		g.drawRect(15, 15, 40, 40);
		g.endFill();
		g.moveTo(35, 15);
		g.lineTo(35, 55);
		g.moveTo(15, 35);
		g.lineTo(55, 35);
	}

	static function star(g:Graphics) {
		var points = [];
		for (i in 0...10) {
			var radius = i % 2 == 0 ? 105 : 44;
			var angle = -Math.PI / 2 + i * Math.PI / 5;
			points.push(radius * Math.cos(angle));
			points.push(radius * Math.sin(angle) + 8);
		}
		polygon(g, 0xFFD600, points);
	}

	static function sun(g:Graphics) {
		g.lineStyle(8, 0xFFA000);
		for (i in 0...12) {
			var angle = i * Math.PI / 6;
			g.moveTo(72 * Math.cos(angle), 72 * Math.sin(angle));
			g.lineTo(105 * Math.cos(angle), 105 * Math.sin(angle));
		}
		g.lineStyle(4, INK);
		disc(g, 0xFFD600, 0, 0, 60);
		disc(g, INK, -20, -12, 6);
		disc(g, INK, 20, -12, 6);
		g.moveTo(-25, 15);
		g.curveTo(0, 40, 25, 15);
	}

	static function tree(g:Graphics) {
		g.beginFill(0x8D6E63);
		g.drawRect(-18, 20, 36, 80);
		g.endFill();
		g.lineStyle();
		for (leaf in [[0.0, -45.0, 58.0], [-50.0, -5.0, 45.0], [50.0, -5.0, 45.0], [0.0, 15.0, 45.0]])
			disc(g, 0x43A047, leaf[0], leaf[1], leaf[2]);
	}
}
